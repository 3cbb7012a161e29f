// Arbitrary bytes as an executable whose version record is read: the ELF
// section table of either class and byte order, the record's name/value
// texts, its translation key, and the version text cut to a number of parts.
// Fails on a crash, a sanitizer report or a hang.

#include "FuzzFiles.h"

#include "support/VersionInfo.h"

using namespace vexelto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzing::FuzzFilePath("program");
    fuzzing::WriteFuzzFile(path, data, size);
    const QString file = QString::fromStdString(path);
    TFileVersionInfo info;
    ReadFileVersionInfo(file, info);
    QString nameAndVersion, dateText;
    GetProgramVersionOf(file, QStringLiteral("Name"), QStringLiteral("1.2.3.4"), QStringLiteral("(c)"),
                        int(size % 6) - 1, nameAndVersion, dateText);
    return 0;
}
