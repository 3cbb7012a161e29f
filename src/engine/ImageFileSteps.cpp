#include "engine/ImageFileSteps.h"

#include "localization/Translation.h"
#include "platform/AtomicFile.h"
#include "support/PathUtils.h"

#include <QFile>
#include <QFileInfo>

namespace vexelto {

namespace {

std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Missing, a folder or empty: nothing to draw.
std::optional<SkipReason> ReasonToPassOver(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return SkipReason::Vanished;
    if (info.size() == 0)
        return SkipReason::NoImage;
    return std::nullopt;
}

JobOutcome Skipped(SkipReason reason)
{
    JobOutcome outcome;
    outcome.kind = JobOutcome::Kind::Skipped;
    outcome.reason = static_cast<int>(reason);
    return outcome;
}

} // namespace

bool ConvertImageFile(const QString& fileName, const imaging::ConvertOptions& options,
                      imaging::Bitmap& bitmap)
{
    if (ReasonToPassOver(fileName))
        return false;
    bitmap = imaging::DecodeComposited(NativePath(fileName), options);
    return true;
}

QString OutputPathFor(const QString& source, const QString& targetFolder)
{
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    return AppendPathDelimiter(targetFolder) + ReplaceExtension(name, QStringLiteral(".bmp"));
}

QString SkipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::Vanished:
        return _("the file no longer exists");
    case SkipReason::NoImage:
        return _("the file holds no image");
    }
    return QString();
}

JobOutcome ConvertForRun(const QString& source, const imaging::ConvertOptions& options)
{
    if (const auto reason = ReasonToPassOver(source))
        return Skipped(*reason);
    JobOutcome outcome;
    try {
        outcome.bytes = imaging::ConvertPngToBmp(NativePath(source), options);
        outcome.kind = JobOutcome::Kind::Ready;
    } catch (const imaging::ImagingError& e) {
        // Deleted or emptied while it was read: the same as found so.
        if (const auto reason = ReasonToPassOver(source))
            return Skipped(*reason);
        outcome.kind = JobOutcome::Kind::Failed;
        outcome.message = e.what();
    }
    return outcome;
}

std::uint64_t EstimatePeakBytes(const QString& source, imaging::PixelFormat format)
{
    try {
        const imaging::PngHeader header = imaging::ReadPngHeader(NativePath(source));
        return imaging::ConversionPeakBytes(header.width, header.height, format);
    } catch (const imaging::ImagingError&) {
        return 0;
    }
}

void WriteBmp(const QString& outputPath, const std::vector<std::uint8_t>& bytes)
{
    WriteFileAtomically(NativePath(outputPath), bytes);
}

} // namespace vexelto
