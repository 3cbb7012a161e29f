#pragma once

#include <QHash>
#include <QString>

#include <string>

namespace vexelto {

// Paths that come as the file system's bytes (the command line, a folder
// chooser) but are shown and edited as text, with the system's delimiters,
// where bytes that are not UTF-8 become replacement characters. Remembers
// the bytes behind each text it gives out, so that a text the user has not
// changed still names its own file; any other text is taken as typed.
class ShownPaths {
public:
    // The text that shows path; remembered, replacing what that text stood for before.
    QString show(const std::string& path);
    // The bytes behind text: those it was shown for, else the text itself.
    std::string pathOf(const QString& text) const;

private:
    QHash<QString, std::string> m_paths;
};

} // namespace vexelto
