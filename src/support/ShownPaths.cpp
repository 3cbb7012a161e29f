#include "support/ShownPaths.h"

#include "platform/NativePath.h"

#include <QDir>

namespace vexelto {

QString ShownPaths::show(const std::string& path)
{
    // With the system's delimiters: paths are kept as Qt keeps them ("C:/Work"),
    // a Windows user reads and types "C:\Work".
    QString text = QDir::toNativeSeparators(DisplayPath(path));
    m_paths.insert(text, path);
    return text;
}

std::string ShownPaths::pathOf(const QString& text) const
{
    const auto known = m_paths.constFind(text);
    return known != m_paths.constEnd() ? *known : NativePath(text);
}

} // namespace vexelto
