/*
 * Table-driven tests of ResolveSubDir, which takes the BMP folder, the PNG folder and a path
 * style. It replaces each %SubDir% in the BMP folder, in any letter case, with the last component
 * of the PNG folder.
 */
#include "engine/ResolveSubDir.h"

#include <gtest/gtest.h>

using vexelto::PathStyle;
using vexelto::ResolveSubDir;

namespace {

struct SubDirCase {
    PathStyle style;
    const char* pngFolder;
    const char* bmpFolder;
    const char* target;
};

class ResolveSubDirTable : public testing::TestWithParam<SubDirCase> {};

TEST_P(ResolveSubDirTable, ReplacesPlaceholderByLastFolderComponent)
{
    const SubDirCase& c = GetParam();
    // The BMP folder comes first in the call, the reverse of the fields' order.
    EXPECT_EQ(ResolveSubDir(QString::fromUtf8(c.bmpFolder), QString::fromUtf8(c.pngFolder), c.style),
              QString::fromUtf8(c.target));
}

// A trailing separator is ignored. A root folder has no last name, so its placeholder becomes
// empty ("D:\BMP\"). A drive-relative "C:Photos" yields "Photos", and an unclosed "%SubDir" stays
// as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveSubDirTable,
    testing::Values(
        SubDirCase{PathStyle::Windows, R"(C:\Photos\Holiday)", R"(D:\BMP\%SubDir%)", R"(D:\BMP\Holiday)"},
        SubDirCase{PathStyle::Windows, R"(C:\Photos\Holiday\)", R"(D:\BMP\%SubDir%)", R"(D:\BMP\Holiday)"},
        SubDirCase{PathStyle::Windows, R"(C:\)", R"(D:\BMP\%SubDir%)", R"(D:\BMP\)"},
        SubDirCase{PathStyle::Windows, R"(C:Photos)", R"(D:\%SubDir%)", R"(D:\Photos)"},
        SubDirCase{PathStyle::Windows, R"(C:\Photos\Holiday)", R"(D:\BMP)", R"(D:\BMP)"},
        SubDirCase{PathStyle::Windows, R"(C:\Photos\Holiday)", R"(D:\BMP\%subdir%)", R"(D:\BMP\Holiday)"},
        SubDirCase{PathStyle::Posix, "/photos/holiday", "/bmp/%SubDir%", "/bmp/holiday"},
        SubDirCase{PathStyle::Posix, "/photos/holiday/", "/bmp/%SubDir%", "/bmp/holiday"},
        SubDirCase{PathStyle::Posix, "/", "/bmp/%SubDir%", "/bmp/"},
        SubDirCase{PathStyle::Posix, "/photos/holiday", "/bmp", "/bmp"},
        SubDirCase{PathStyle::Posix, "/photos/holiday", "%SUBDIR%", "holiday"},
        // A colon is an ordinary character in a Posix name.
        SubDirCase{PathStyle::Posix, "/photos/a:b", "/bmp/%SubDir%", "/bmp/a:b"},
        SubDirCase{PathStyle::Posix, "/photos/x", "/%SubDir%/%sUbDiR%-%SubDir", "/x/x-%SubDir"},
        // An inserted name is not searched again.
        SubDirCase{PathStyle::Posix, "/photos/%SubDir%", "/bmp/%subdir%/%SUBDIR%", "/bmp/%SubDir%/%SubDir%"},
        SubDirCase{PathStyle::Posix, "/photos/%Sub", "/bmp/%SubDir%Dir%", "/bmp/%SubDir%"}));

} // namespace
