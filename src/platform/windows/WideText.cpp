/*
 * Turns UTF-16 text from Windows into a QString unit by unit, or into WTF-8 bytes, where surrogate
 * pairs join into one code point and a lone surrogate is encoded on its own in three bytes rather
 * than replaced.
 */
#include "platform/windows/WideText.h"

namespace vexelto {

namespace {

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Encodes one code point in one to four bytes, chosen by its size; a surrogate value still takes
// the three-byte form.
void AppendUtf8(std::string& bytes, char32_t c)
{
    if (c < 0x80) {
        bytes += char(c);
    } else if (c < 0x800) {
        bytes += char(0xC0 | (c >> 6));
        bytes += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += char(0xE0 | (c >> 12));
        bytes += char(0x80 | ((c >> 6) & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    } else {
        bytes += char(0xF0 | (c >> 18));
        bytes += char(0x80 | ((c >> 12) & 0x3F));
        bytes += char(0x80 | ((c >> 6) & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    }
}

} // namespace

QString FromWide(std::wstring_view text)
{
    // Unit by unit: QString::fromWCharArray would replace lone surrogates.
    static_assert(sizeof(wchar_t) == sizeof(QChar));
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::string Wtf8FromWide(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = char16_t(text[i]);
        // A high unit followed by a low one joins: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(char16_t(text[i + 1])))
            c = 0x10000 + ((c - 0xD800) << 10) + (char16_t(text[++i]) - 0xDC00);
        AppendUtf8(bytes, c);
    }
    return bytes;
}

} // namespace vexelto
