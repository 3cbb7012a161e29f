/*
 * Reads the version strings of an executable into one shared TFileVersionInfo and builds the "name
 * (Version x.y)" and file-date texts for the program. GetProgramVersion passes the running
 * executable to GetProgramVersionOf. That function fills the record that ProgramVersionInfo keeps,
 * uses the caller's defaults where nothing was read, and then calls VersionText. VersionText reads
 * the same record, so it shows a version only after that record has been filled.
 */
#include "support/VersionInfo.h"

#include "platform/ProgramLocations.h"
#include "platform/VersionResource.h"

#include "support/BuiltInText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <optional>
#include <utility>

namespace vexelto {
namespace {

QString cutVersion(QString version, int parts)
{
    for (qint64 cuts = 4 - qint64(parts); cuts > 0; --cuts) {
        const qsizetype dot = version.lastIndexOf(u'.');
        if (dot < 0)
            break;
        version.truncate(dot);
    }
    return version;
}

// The locale's short date, with the year in full as Windows shows it.
QString shortDateText(const QDate& date)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already has "yyyy" is kept as it is.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

} // namespace

bool IsNtVersion5OrLater()
{
    return true;
}

bool ReadFileVersionInfo(const QString& fileName, TFileVersionInfo& info)
{
    if (!IsNtVersion5OrLater())
        return false;
    // Reset first, so fields the file lacks, or all of them when reading fails, end up empty.
    info = TFileVersionInfo();
    // Pairs each resource name with its member, so names and fields stay in the same order for the
    // loop below.
    const std::pair<const char*, QString TFileVersionInfo::*> fields[] = {
        {"CompanyName", &TFileVersionInfo::Company},
        {"FileDescription", &TFileVersionInfo::Description},
        {"FileVersion", &TFileVersionInfo::Version},
        {"InternalName", &TFileVersionInfo::InternalName},
        {"LegalCopyright", &TFileVersionInfo::Copyright},
        {"Comments", &TFileVersionInfo::Comments},
    };
    QStringList names;
    for (const auto& [name, field] : fields)
        names << QLatin1String(name);
    const std::optional<QStringList> values = ReadVersionStrings(fileName, names);
    if (!values)
        return false;
    // value(i) gives an empty string when fewer values came back than names were asked for.
    for (qsizetype i = 0; i < names.size(); ++i)
        info.*fields[i].second = values->value(i);
    return true;
}

TFileVersionInfo& ProgramVersionInfo()
{
    static TFileVersionInfo info;
    return info;
}

QString VersionText(int parts)
{
    return BuiltInText("Version") + u' ' + cutVersion(ProgramVersionInfo().Version, parts);
}

void GetProgramVersion(const QString& defaultName, const QString& defaultVersion,
                       const QString& defaultCopyright, int parts, QString& nameAndVersion,
                       QString& dateText)
{
    GetProgramVersionOf(RunningExecutablePath(), defaultName, defaultVersion, defaultCopyright,
                        parts, nameAndVersion, dateText);
}

void GetProgramVersionOf(const QString& executable, const QString& defaultName,
                         const QString& defaultVersion, const QString& defaultCopyright,
                         int parts, QString& nameAndVersion, QString& dateText)
{
    TFileVersionInfo& info = ProgramVersionInfo();
    if (!ReadFileVersionInfo(executable, info)) {
        info.Version = defaultVersion;
        info.Copyright = defaultCopyright;
    }
    if (info.InternalName.isEmpty())
        info.InternalName = defaultName;
    // Overwrites any Comments read from the file with the version text.
    info.Comments = VersionText(parts);
    nameAndVersion = info.InternalName + QStringLiteral(" (") + info.Comments + u')';
    // The date is the executable's last modification time.
    dateText = shortDateText(QFileInfo(executable).lastModified().date());
}

} // namespace vexelto
