#include "cli/FileList.h"

#include <QFile>
#include <cstdio>

namespace vexelto {

std::vector<std::string> SplitFileList(const QByteArray& text, bool nullSeparated)
{
    std::vector<std::string> paths;
    for (const QByteArray& item : text.split(nullSeparated ? '\0' : '\n'))
        if (!item.isEmpty())
            paths.push_back(item.toStdString());
    return paths;
}

std::optional<QByteArray> ReadFileListText(const QString& path)
{
    QFile file(path);
    // A pipe or a FIFO is fine here: the list is read to its end, however long
    // its writer takes.
    const bool open = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                  : file.open(QIODevice::ReadOnly);
    if (!open)
        return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

} // namespace vexelto
