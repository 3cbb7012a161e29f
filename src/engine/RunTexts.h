#pragma once

#include <QString>

namespace vexelto::imaging {
class ImagingError;
}

namespace vexelto {

struct RunCounts;
struct FilePlan;
struct PassedFolder;
class FileWriteError;

// The run's own texts, translated. Placeholders are filled after translation so
// that the catalogue keys stay as stored. Paths that these texts make from the
// file system's bytes are exact text (platform/NativePath.h: ExactText).
QString CreateTargetQuestion(const QString& target);
QString ConvertingText();
QString NoMatchingImagesText();
// "Converted:" after a run that wrote its only file, else "%u images converted!"
// with the number of files written, and how many were up to date if any. The
// count is plain digits (for scripts that read the CLI's output), or
// writtenCount when given (the window writes it the language's way: 3.000).
QString FinishedText(const RunCounts& counts, const QString& writtenCount = QString());

// A dry run's line for a file it would write, and why; and its summary.
QString PlannedWriteText(const QString& source, const QString& output, const FilePlan& plan);
QString PlannedSummaryText(int toWrite, int upToDate);

// A folder of a recursive run's tree that was not searched, and why.
QString PassedFolderText(const PassedFolder& folder);

// Why a folder could not be searched: "cannot read the folder: " and the
// system's reason; with the folder's path before it.
QString FolderUnreadableReason(int error);
QString FolderUnreadableText(const QString& folder, int error);

// The BMP folder could not be made, and why.
QString TargetNotCreatedText(const QString& target, int error);

// Why a file of the run is not written: its BMP file output would replace the
// one made from an earlier source of the run, or a source of the run itself.
QString OutputClashText(const QString& output, const QString& firstSource);
QString OverwritesSourceText(const QString& output, const QString& source);

// Why a file could not be read or written, in the user's language: the
// file's name, then the defect and the system's reason where there is one.
QString ImagingErrorText(const imaging::ImagingError& error);
QString FileWriteErrorText(const FileWriteError& error);

// A listed file that is not there.
QString NotFoundText(const QString& path);

// A file written over one of another owner, who could not be kept as its owner.
QString OwnerNotKeptText(const QString& output);

// Replaces the first occurrence of placeholder in format by value.
QString FillPlaceholder(const QString& format, const QString& placeholder, const QString& value);

} // namespace vexelto
