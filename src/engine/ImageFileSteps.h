#pragma once

#include "engine/OrderedPipeline.h"
#include "imaging/Imaging.h"

#include <QString>

namespace vexelto {

// Draws the PNG file over the background into bitmap. False, with bitmap left
// as it was, when the file does not exist or holds no image (is empty);
// throws imaging::ImagingError for a file the decoder rejects.
bool ConvertImageFile(const QString& fileName, const imaging::ConvertOptions& options,
                      imaging::Bitmap& bitmap);

// Where a run writes the BMP of source: the target folder with the source's
// file name, its extension replaced by ".bmp".
QString OutputPathFor(const QString& source, const QString& targetFolder);

// Why a run passes over a listed file instead of writing it.
enum class SkipReason { Vanished = 1, NoImage = 2 };
QString SkipReasonText(SkipReason reason);

// The worker's part of one file: the finished BMP bytes, a skip, or the
// decoder's error. Safe to call from any thread.
JobOutcome ConvertForRun(const QString& source, const imaging::ConvertOptions& options);

// The bytes a worker needs at its peak for source, from its header; 0 when the
// header cannot be read (the conversion then reports why).
std::uint64_t EstimatePeakBytes(const QString& source, imaging::PixelFormat format);

// Writes the BMP atomically: a failure keeps the old file. Throws
// FileWriteError naming the file.
void WriteBmp(const QString& outputPath, const std::vector<std::uint8_t>& bytes);

} // namespace vexelto
