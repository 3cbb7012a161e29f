#pragma once

// A picture of a PNG file small enough to show: decoded row by row and
// averaged down while decoding, so its memory depends on the preview's size
// and the picture's width, never on the picture's height or area.

#include "imaging/Imaging.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace vexelto::imaging {

struct PreviewOptions {
    std::uint32_t background = 0x808080; // 0x00BBGGRR
    std::uint32_t maxSide = 1024;        // longest side of the preview
    // Most bytes a preview may hold; a picture too wide for it is refused.
    std::uint64_t memoryLimit = std::uint64_t{64} << 20;
};

// The preview of a picture wider than its memory allows (rows are decoded
// whole). The message names the file, like every ImagingError.
class PreviewTooLarge : public ImagingError {
public:
    using ImagingError::ImagingError;
};

// The preview's size: the picture's own when it fits into maxSide by maxSide,
// else scaled down to fit, keeping its proportions (each side at least 1).
PngHeader PreviewSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxSide);

// Bytes DecodePreview holds at its peak for a picture of this size.
std::uint64_t PreviewPeakBytes(std::uint32_t width, std::uint32_t height, std::uint32_t maxSide);

// The picture drawn over the background, each preview pixel the rounded
// average of the picture's pixels that fall into its area. Nothing when stop
// is requested; that is looked at between rows. Throws ImagingError for a
// file the decoder rejects, PreviewTooLarge past options.memoryLimit.
std::optional<Bitmap> DecodePreview(PngInput& file, const PreviewOptions& options,
                                    std::stop_token stop = {});

} // namespace vexelto::imaging
