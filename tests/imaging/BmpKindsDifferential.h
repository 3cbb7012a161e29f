#pragma once

// The differential check of the BMP kinds: every kind's file, read by three
// independent readers (Pillow, Qt's image reader, ImageMagick), must show
// the pixels the kind's rule gives. The rules are written out again here,
// plainly and for the whole picture, from README's "BMP kinds".
// GraphicsMagick 1.3 is not among the readers: it widens 16-bit codes to
// 8 · code − 1 and refuses top-down files with bit masks (see README).

#include "imaging/Imaging.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace vexelto::imaging::testing {

struct BmpKind {
    std::string name;
    PixelFormat format = PixelFormat::pf24bit;
    Dither dither = Dither::FloydSteinberg;
    Alpha alpha = Alpha::Composite;
    bool topDown = false;

    ConvertOptions options(std::uint32_t background) const;
};

// Every kind vexelto-cli writes, stored bottom-up or top-down.
std::vector<BmpKind> AllBmpKinds(bool topDown);

// A picture as R, G, B, A bytes per pixel, top row first.
struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// What the rule of the kind stores for the PNG file, given the file
// composited over the background: R, G, B, A, where a 16-bit kind's R, G, B
// are its 5- or 6-bit codes. Indexed kinds (4, 8 bits) make their table for
// the picture: their pixels are the BMP file's own table looked up.
Rgba RulePixels(const BmpKind& kind, const std::string& png, const Bitmap& composite,
                const std::vector<std::uint8_t>& bmp);

// Whether pixels read by a reader (8 bits a channel) show the stored ones:
// exactly, or for 16-bit kinds by the top 5 or 6 bits of each channel (the
// readers widen the codes differently).
::testing::AssertionResult ReadsAlike(const BmpKind& kind, const Rgba& stored, const Rgba& read);

// Runs the readers over many files at once.
class BmpReaders {
public:
    BmpReaders();
    // Empty when every reader is there; else why the check cannot run.
    QString missing() const { return m_missing; }

    struct Result {
        Rgba picture;
        std::string error; // the reader refused the file
    };
    // Reads every file with each reader: results[reader][file].
    std::vector<std::vector<Result>> read(const QStringList& files, const QString& scratch) const;
    static std::vector<std::string> Names();

private:
    std::vector<Result> readWithQt(const QStringList& files) const;
    std::vector<Result> readWithPillow(const QStringList& files) const;
    std::vector<Result> readWithImageMagick(const QStringList& files, const QString& scratch) const;

    QString m_python;
    QString m_magick;
    QStringList m_magickArguments;
    QString m_missing;
};

// Converts every PNG file to every kind and checks each file in every
// reader against the kind's rule; 4 and 8 bits must keep the colours of a
// picture that has no more than their table holds. A file whose pixels
// (composited and straight) are those of an earlier one gives the same BMP
// files and is passed over: the conformance pictures repeat each picture
// with several gamma chunks, which the conversion ignores.
void ExpectKindsOpenAlike(const std::vector<std::string>& pngs, const std::vector<BmpKind>& kinds,
                          std::uint32_t background);

} // namespace vexelto::imaging::testing
