/*
 * Builds the run's messages for the user. A fixed catalogue text is translated with _() first, and
 * its placeholders are filled afterwards by QString::arg, by FillPlaceholder for the printf-style
 * %s and %u keys, or by ImagingError::Fill for imaging defects. Paths taken from the file system
 * go through ExactText, and system error numbers go through SystemErrorText.
 */
#include "engine/RunTexts.h"

#include "engine/ConversionRun.h"
#include "imaging/Imaging.h"
#include "localization/SystemErrorText.h"
#include "localization/Translation.h"
#include "platform/AtomicFile.h"
#include "platform/NativePath.h"
#include "platform/SystemErrors.h"


namespace vexelto {

QString FillPlaceholder(const QString& format, const QString& placeholder, const QString& value)
{
    // Only the first occurrence is replaced, so a value that itself contains the placeholder is
    // not filled again. A format that lacks the placeholder is returned unchanged.
    const qsizetype at = format.indexOf(placeholder);
    if (at < 0)
        return format;
    QString text = format;
    return text.replace(at, placeholder.size(), value);
}

QString CreateTargetQuestion(const QString& target)
{
    // The catalogue key keeps its printf-style %s, so it is filled with FillPlaceholder rather
    // than with arg.
    return FillPlaceholder(_("BMP directory: \r\n %s \r\ndoes not exist - Create?"), QStringLiteral("%s"),
                           target);
}

QString ConvertingText()
{
    return _("Converting:");
}

QString NoMatchingImagesText()
{
    return _("No matching images found!");
}

QString OutputClashText(const QString& output, const QString& firstSource)
{
    // arg with two values fills %1 and %2 in a single pass, so a path that contains "%2" is not
    // filled a second time.
    return _("its BMP file %1 would replace the one made from %2").arg(output, firstSource);
}

QString OverwritesSourceText(const QString& output, const QString& source)
{
    return _("its BMP file %1 would replace %2, an image of this run").arg(output, source);
}

QString ImagingErrorText(const imaging::ImagingError& error)
{
    // The translated defect filled in one pass, so that a value holding "%2" stays as it is.
    QString defect = QString::fromStdString(imaging::ImagingError::Fill(_(error.defect()).toStdString(), error.args()));
    // A system error of 0 means there is none, so no reason is appended.
    if (error.systemError() != 0)
        defect += QStringLiteral(": ") + SystemErrorText(error.systemError());
    // Without a file name the defect stands alone. With one, the text reads, for example, "a.png:
    // cannot open file: " followed by the system's reason.
    return error.file().empty() ? defect : ExactText(error.file()) + QStringLiteral(": ") + defect;
}

QString FileWriteErrorText(const FileWriteError& error)
{
    const QString path = ExactText(error.path());
    // Only the link and non-regular-file kinds have messages of their own; every other kind is
    // reported with the system's reason.
    if (error.kind() == FileWriteError::Kind::ForeignLink)
        return _("%1: not written through the link: it belongs to another user in a shared folder").arg(path);
    if (error.kind() == FileWriteError::Kind::NotRegularFile)
        return _("%1: not replaced: it is not a regular file").arg(path);
    return _("%1: cannot write file: %2").arg(path, SystemErrorText(error.error()));
}

QString NotFoundText(const QString& path)
{
    return _("%1: not found").arg(path);
}

QString OwnerNotKeptText(const QString& output)
{
    return _("%1: written, but the old file's owner and group could not be kept").arg(output);
}

QString FinishedText(const RunCounts& counts, const QString& writtenCount)
{
    // A run whose only file was written reports just "Converted:", with no count.
    if (counts.wroteItsOnlyFile())
        return _("Converted:");
    // The caller's formatted count replaces plain digits when it is given. For example, 3000 files
    // written with writtenCount "3.000" shows "3.000".
    const QString written = writtenCount.isEmpty() ? QString::number(counts.written) : writtenCount;
    if (counts.upToDate > 0)
        return _("%1 images converted, %2 already up to date!").arg(written).arg(counts.upToDate);
    // The key keeps %u, so the count is inserted as text and not formatted as a number.
    return FillPlaceholder(_("%u images converted!"), QStringLiteral("%u"), written);
}

QString PlannedWriteText(const QString& source, const QString& output, const FilePlan& plan)
{
    QString why;
    switch (plan.why) {
    case FilePlan::Why::Missing:
        why = _("no BMP file yet");
        break;
    case FilePlan::Why::Older:
        why = _("the BMP file is older");
        break;
    case FilePlan::Why::Replaced:
        why = _("the BMP file is replaced");
        break;
    }
    // One pass: a path holding "%2" stays as it is.
    return _("Would convert: %1 -> %2 (%3)").arg(source, output, why);
}

QString PlannedSummaryText(int toWrite, int upToDate)
{
    if (upToDate > 0)
        return _("%1 images would be converted, %2 already up to date.").arg(toWrite).arg(upToDate);
    return _("%1 images would be converted.").arg(toWrite);
}

QString PassedFolderText(const PassedFolder& folder)
{
    QString why;
    switch (folder.why) {
    case PassedFolder::Why::Link:
        why = _("a link to a folder, not followed");
        break;
    case PassedFolder::Why::OtherMount:
        why = _("another file system is mounted there, not entered");
        break;
    case PassedFolder::Why::Excluded:
        why = _("the BMP folder itself");
        break;
    case PassedFolder::Why::Unreadable:
        // ESTALE gets its own reason because the folder changed under the search. Any other error
        // uses the generic reason for an unreadable folder.
        why = folder.error == ESTALE ? _("it was moved or replaced during the search")
                                     : FolderUnreadableReason(folder.error);
        break;
    }
    return _("%1: not searched: %2").arg(ExactText(folder.path), why);
}

QString FolderUnreadableReason(int error)
{
    return _("cannot read the folder: %1").arg(SystemErrorText(error));
}

QString FolderUnreadableText(const QString& folder, int error)
{
    // Shares its reason with PassedFolderText. For example, "/mnt/x" gives "/mnt/x: cannot read
    // the folder: " followed by the system's reason.
    return folder + QStringLiteral(": ") + FolderUnreadableReason(error);
}

QString TargetNotCreatedText(const QString& target, int error)
{
    return _("cannot create the BMP folder %1: %2").arg(target, SystemErrorText(error));
}

} // namespace vexelto
