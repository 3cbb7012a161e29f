#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vexelto {

// The version resource of an executable file, read the system's way: on
// Windows the VERSIONINFO resource (GetFileVersionInfoW, VerQueryValueW), on
// Linux the version record our build puts in its own ELF section
// (cmake/VersionRecord.cmake).
//
// The values of the string table named by the resource's first translation
// entry (language and code page, as "LLLLCCCC"), one per entry of names,
// empty where that table has no such value or there is no such table.
// Nothing when the file carries no version resource, or one without a
// translation entry to find the string table by.
std::optional<QStringList> ReadVersionStrings(const QString& fileName, const QStringList& names);

} // namespace vexelto
