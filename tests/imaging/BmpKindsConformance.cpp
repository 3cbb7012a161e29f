#include "BmpKindsDifferential.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <algorithm>
#include <cstdlib>

using namespace vexelto::imaging::testing;

// Every file layout, made from every conformance picture, opens alike in
// Pillow, Qt and ImageMagick, and as its rule says. To keep the run short,
// each layout is written once, bottom-up: how a reader reads a file depends
// on its layout, not on the dithering that chose its pixels; both ditherings
// and rows stored top-down are checked on the generated pictures
// (BmpKinds.GeneratedPicturesOpenAlikeInThreeReaders).
TEST(BmpKindsConformance, EveryPictureOpensAlikeInThreeReaders)
{
    const char* folder = std::getenv("VEXELTO_CONFORMANCE_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VEXELTO_CONFORMANCE_DIR is not set (the PNG conformance pictures)";
    std::vector<std::string> pngs;
    QDirIterator it(QString::fromLocal8Bit(folder), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pngs.push_back(it.next().toStdString());
    std::sort(pngs.begin(), pngs.end());
    ASSERT_FALSE(pngs.empty()) << "no PNG files in " << folder;
    std::vector<BmpKind> layouts;
    for (const BmpKind& kind : AllBmpKinds(false))
        if (kind.name != "1-none" && kind.name != "4-none" && kind.name != "8-none" && kind.name != "16-rgb565-none"
            && kind.name != "16-rgb555-fs")
            layouts.push_back(kind);
    ExpectKindsOpenAlike(pngs, layouts, 0x2060C0);
}
