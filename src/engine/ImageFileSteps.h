#pragma once

#include "engine/OrderedPipeline.h"
#include "engine/PngFile.h"
#include "imaging/Imaging.h"

#include <QString>

#include <string>

namespace vexelto {

// Draws the PNG file over the background into bitmap. False, with bitmap left
// as it was, when the file does not exist, is not a regular file or holds no
// image (is empty); throws imaging::ImagingError for a file the decoder rejects.
bool ConvertImageFile(const QString& fileName, const imaging::ConvertOptions& options,
                      imaging::Bitmap& bitmap);

// Where a run writes the BMP of source: the target folder with the source's
// file name, its extension replaced by ".bmp". The second form works on the
// file system's bytes.
QString OutputPathFor(const QString& source, const QString& targetFolder);
std::string OutputPathFor(const std::string& source, const std::string& targetFolder);

// Why a run passes over a listed file instead of writing it.
// FolderReplaced: a folder on the way to it is another one than the tree's
// walk listed (a link put in its place), and is not followed.
enum class SkipReason { Vanished = 1, NoImage = 2, NotRegularFile = 3, FolderReplaced = 4 };
QString SkipReasonText(SkipReason reason);

// The worker's part of one file: the BMP file written beside output, to be
// put in its place by the run in list order; or a skip, or the error of the
// decoder or the writer. Safe to call from any thread. Paths here are the
// file system's bytes.
JobOutcome ConvertForRun(const std::string& source, const std::string& output, const imaging::ConvertOptions& options);
// The same for a source found in a folder the run holds open: read from that
// very folder, however long its path is.
JobOutcome ConvertForRun(const PngFileAt& source, const std::string& output,
                         const imaging::ConvertOptions& options);

// A source whose folder could not be reached again from the tree's root
// (error is the errno value): passed over when the folder is gone or was
// replaced, else failed with the reason.
JobOutcome UnreachedSource(const std::string& source, int error);

// The bytes a worker needs at its peak for source, from its header; 0 when the
// header cannot be read (the conversion then reports why) and for anything
// that is not a regular file, which is never opened.
std::uint64_t EstimatePeakBytes(const std::string& source, const imaging::ConvertOptions& options);
std::uint64_t EstimatePeakBytes(const PngFileAt& source, const imaging::ConvertOptions& options);


} // namespace vexelto
