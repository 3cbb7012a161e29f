#include "engine/ImageFileSteps.h"

#include "engine/PngFile.h"
#include "engine/RunTexts.h"
#include "localization/Translation.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include "platform/SystemErrors.h"

namespace vexelto {

namespace {

// Missing, not a regular file (a folder, a FIFO, a device) or empty: nothing
// to draw. Asked without opening the file, so nothing here can block.
std::optional<SkipReason> ReasonToPassOver(const FileStatus& status)
{
    if (!status.exists())
        return SkipReason::Vanished;
    if (status.kind != FileStatus::Kind::Regular)
        return SkipReason::NotRegularFile;
    if (status.size == 0)
        return SkipReason::NoImage;
    return std::nullopt;
}

// What a source named by its path, or found in an open folder, is now.
FileStatus StatusOf(const std::string& path)
{
    return StatPath(path);
}

FileStatus StatusOf(const PngFileAt& file)
{
    return StatAt(file.folder, file.name);
}

// The conversion's output, written into the staged file.
class StagedBmp final : public imaging::BmpDestination {
public:
    explicit StagedBmp(StagedFile& file) : m_file(file) {}
    void resize(std::uint64_t size) override { m_file.resize(size); }
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { m_file.write(offset, bytes); }
    void read(std::uint64_t offset, std::span<std::uint8_t> bytes) override { m_file.read(offset, bytes); }

private:
    StagedFile& m_file;
};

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
    const std::string native = NativePath(fileName);
    if (ReasonToPassOver(StatPath(native)))
        return false;
    PngFile file(native);
    bitmap = imaging::DecodeComposited(file, options);
    return true;
}

std::string OutputPathFor(const std::string& source, const std::string& targetFolder)
{
    // Byte for byte what ReplaceExtension and AppendPathDelimiter do: "/" and
    // "." never occur inside a multi-byte UTF-8 character.
    const std::string name = NameOf(source);
    if (name.empty())
        return {};
    const std::string stem = name.substr(0, name.find_last_of('.'));
    const bool needsDelimiter = !targetFolder.empty() && targetFolder.back() != '/';
    return targetFolder + (needsDelimiter ? "/" : "") + stem + ".bmp";
}

QString OutputPathFor(const QString& source, const QString& targetFolder)
{
    return DisplayPath(OutputPathFor(NativePath(source), NativePath(targetFolder)));
}

QString SkipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::Vanished:
        return _("the file no longer exists");
    case SkipReason::NoImage:
        return _("the file holds no image");
    case SkipReason::NotRegularFile:
        return _("not a regular file");
    case SkipReason::FolderReplaced:
        return _("its folder was replaced since the search, and is not followed");
    }
    return QString();
}

namespace {

// A source named by its path or found in an open folder.
template <typename Source>
JobOutcome ConvertSource(const Source& source, const std::string& output, const imaging::ConvertOptions& options)
{
    // Asked before the file is opened: a file put in its place later is newer
    // than this time, which the BMP file takes, so a --newer run converts it
    // again. Stamped with the time of the end instead, the BMP file of the old
    // picture would count as up to date for good.
    const FileStatus read = StatusOf(source);
    if (const auto reason = ReasonToPassOver(read))
        return Skipped(*reason);
    JobOutcome outcome;
    try {
        auto file = std::make_shared<StagedFile>(output);
        StagedBmp destination(*file);
        PngFile png(source);
        imaging::ConvertPngFile(png, options, destination);
        file->setModified(read.modified);
        file->startWriteBack();
        outcome.file = std::move(file);
        outcome.kind = JobOutcome::Kind::Ready;
    } catch (const imaging::ImagingError& e) {
        // Deleted, emptied or replaced while it was read: the same as found so.
        if (const auto reason = ReasonToPassOver(StatusOf(source)))
            return Skipped(*reason);
        outcome.kind = JobOutcome::Kind::Failed;
        outcome.message = ImagingErrorText(e);
    } catch (const FileWriteError& e) {
        outcome.kind = JobOutcome::Kind::Failed;
        outcome.message = FileWriteErrorText(e);
    }
    return outcome;
}

template <typename Source>
std::uint64_t EstimateSource(const Source& source, const imaging::ConvertOptions& options)
{
    if (ReasonToPassOver(StatusOf(source)))
        return 0;
    try {
        PngFile png(source);
        const imaging::PngHeader header = imaging::ReadPngHeader(png);
        return imaging::ConversionPeakBytes(header, options);
    } catch (const imaging::ImagingError&) {
        return 0;
    }
}

} // namespace

JobOutcome UnreachedSource(const std::string& source, int error)
{
    if (error == ENOENT)
        return Skipped(SkipReason::Vanished);
    if (error == ENOTDIR || error == ELOOP || error == ESTALE)
        return Skipped(SkipReason::FolderReplaced);
    JobOutcome outcome;
    outcome.kind = JobOutcome::Kind::Failed;
    outcome.message = ImagingErrorText(imaging::ImagingError(source, imaging::N_("cannot open file"), {}, error));
    return outcome;
}

JobOutcome ConvertForRun(const std::string& source, const std::string& output, const imaging::ConvertOptions& options)
{
    return ConvertSource(source, output, options);
}

JobOutcome ConvertForRun(const PngFileAt& source, const std::string& output,
                         const imaging::ConvertOptions& options)
{
    return ConvertSource(source, output, options);
}

std::uint64_t EstimatePeakBytes(const std::string& source, const imaging::ConvertOptions& options)
{
    return EstimateSource(source, options);
}

std::uint64_t EstimatePeakBytes(const PngFileAt& source, const imaging::ConvertOptions& options)
{
    return EstimateSource(source, options);
}


} // namespace vexelto
