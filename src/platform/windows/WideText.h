#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vexelto {

// Conversions between the system's UTF-16 texts and ours. UTF-16 from the
// system need not be well formed: a lone surrogate is kept, as a QChar and as
// its three-byte form in WTF-8, so that every file name survives the trip.

QString FromWide(std::wstring_view text);
inline QString FromWide(const wchar_t* text)
{
    return text ? FromWide(std::wstring_view(text)) : QString();
}

// WTF-8: UTF-8 that also encodes lone surrogates.
std::string Wtf8FromWide(std::wstring_view text);

} // namespace vexelto
