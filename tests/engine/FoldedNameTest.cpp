#include "engine/FoldedName.h"

#include <gtest/gtest.h>

using namespace vexelto;

// Names that a case-insensitive folder (ext4 or f2fs with case folding) takes
// for one must give one key, or the second BMP file would replace the first;
// names it keeps apart may give one key too, but these should not.
TEST(FoldedName, NamesAFoldingFolderTakesForOneGiveOneKey)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Logo.BMP", "logo.bmp", true},
        {"caf\u00e9.bmp", "cafe\u0301.bmp", true},      // composed and decomposed é
        {"CAF\u00c9.bmp", "cafe\u0301.bmp", true},
        {"stra\u00dfe.bmp", "STRASSE.bmp", true},       // full folding: ß is ss
        {"\u1e9e.bmp", "ss.bmp", true},                 // capital sharp s
        {"\ufb01le.bmp", "FILE.bmp", true},             // the ligature fi
        {"\u0130.bmp", "i\u0307.bmp", true},            // capital I with dot above
        {"\u1f88.bmp", "\u1f00\u03b9.bmp", true},       // Greek with prosgegrammeni
        {"a\u200db.bmp", "ab.bmp", true},               // ignored by default
        {"\xff" "A.bmp", "\xff" "a.bmp", true},         // not UTF-8: ASCII letters fold
        {"caf\u00e9.bmp", "cafe.bmp", false},
        {"a.bmp", "b.bmp", false},
        {"\xff.bmp", "\xfe.bmp", false},
        {"\xff.bmp", "\u00ff.bmp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same);
    }
}
