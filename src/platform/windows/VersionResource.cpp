#include "platform/VersionResource.h"

#include "platform/windows/WideText.h"

#include <QDir>

#include <windows.h>

#include <cwchar>
#include <vector>

namespace vexelto {

namespace {

// The text at a query path of the version data; empty when the data has none.
QString QueryText(const std::vector<char>& data, const QString& path)
{
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), path.toStdWString().c_str(), &value, &length) || !value)
        return QString();
    const auto* text = static_cast<const wchar_t*>(value);
    return FromWide(std::wstring_view(text, ::wcsnlen(text, length)));
}

} // namespace

std::optional<QStringList> ReadVersionStrings(const QString& fileName, const QStringList& names)
{
    const std::wstring file = QDir::toNativeSeparators(fileName).toStdWString();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return std::nullopt;

    // The first language and code page name the string table; without one
    // there is no key to look it up by.
    void* translation = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation, &length)
        || !translation || length < 2 * sizeof(WORD))
        return std::nullopt;
    const auto* pair = static_cast<const WORD*>(translation);
    const QString key = QStringLiteral("%1%2")
                            .arg(pair[0], 4, 16, QLatin1Char('0'))
                            .arg(pair[1], 4, 16, QLatin1Char('0'))
                            .toUpper();
    QStringList values;
    for (const QString& name : names)
        values << QueryText(data, QStringLiteral("\\StringFileInfo\\") + key + u'\\' + name);
    return values;
}

} // namespace vexelto
