#include "support/ShownPaths.h"

#include "platform/NativePath.h"

namespace vexelto {

QString ShownPaths::show(const std::string& path)
{
    QString text = DisplayPath(path);
    m_paths.insert(text, path);
    return text;
}

std::string ShownPaths::pathOf(const QString& text) const
{
    const auto known = m_paths.constFind(text);
    return known != m_paths.constEnd() ? *known : NativePath(text);
}

} // namespace vexelto
