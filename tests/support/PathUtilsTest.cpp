/*
 * Pins the text rules of the path helpers in each PathStyle. Windows counts only the backslash as
 * a delimiter and Posix only the slash. Each table pairs an input with its expected output, and a
 * loop checks every row under a SCOPED_TRACE that names the style and the input. Folder checks and
 * folder creation run against a TempDir on the real file system. ShortenPathToWidth is driven by
 * RecordingMeasure, which counts one pixel per character and keeps every form measured, so the
 * tests fix both the result and the exact order of shortening steps.
 */
#include "support/PathUtils.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

using namespace vexelto;

namespace {

// Short aliases keep each case table at one row per case.
constexpr PathStyle Win = PathStyle::Windows;
constexpr PathStyle Posix = PathStyle::Posix;

// Labels each traced case; any style other than Windows prints as Posix.
const char* StyleName(PathStyle style)
{
    return style == Win ? "Windows" : "Posix";
}

// One row of the single-input tables: the style, the text passed in and the text expected back.
struct TextCase {
    PathStyle style;
    const char* input;
    const char* expected;
};

TEST(PathUtilsTest, AppendPathDelimiter)
{
    // An empty path stays empty, and a path already ending in the style's own delimiter is
    // unchanged. Only that delimiter counts, so "C:/pics/" on Windows still gets a backslash and
    // "C:\\pics\\" on Posix still gets a slash.
    const TextCase cases[] = {
        {Win, "", ""},
        {Win, "C:\\", "C:\\"},
        {Win, "C:\\pics", "C:\\pics\\"},
        {Win, "C:/pics/", "C:/pics/\\"},
        {Posix, "", ""},
        {Posix, "/", "/"},
        {Posix, "/pics", "/pics/"},
        {Posix, "/pics/", "/pics/"},
        {Posix, "C:\\pics\\", "C:\\pics\\/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StyleName(c.style)) + " " + c.input);
        EXPECT_EQ(AppendPathDelimiter(c.input, c.style), QString(c.expected));
    }
}

TEST(PathUtilsTest, IsSameOrBelowComparesWholeFolderNames)
{
    // Paths with the system's delimiters.
    const auto is = [](const char* path, const char* folder) {
        // Both arguments are converted to native delimiters so the same cases hold on every
        // platform. The expectations need a match to end on a whole folder name: "/a/bc" begins
        // with the text "/a/b" yet counts as outside it, while the root holds everything.
        return IsSameOrBelow(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder));
    };
    EXPECT_TRUE(is("/a/b", "/a/b"));
    EXPECT_TRUE(is("/a/b/c", "/a/b"));
    EXPECT_TRUE(is("/a/b", "/"));
    EXPECT_FALSE(is("/a/bc", "/a/b"));
    EXPECT_FALSE(is("/a", "/a/b"));
}

TEST(PathUtilsTest, RemoveExtensionStopsAtTheDelimiterOnly)
{
    // Only the text from the last dot after the last delimiter is cut, so "archive.tar.gz" loses
    // only ".gz" and a dot in a folder name is left alone. A bare ".png" becomes "". The other
    // style's delimiter is ordinary text, so Windows cuts "dir.d/file" back to "dir". On Windows
    // "C:" also bounds the name, so "C:.x" gives "C:".
    const TextCase cases[] = {
        {Win, "archive.tar.gz", "archive.tar"},
        {Win, "name.", "name"},
        {Win, "C:\\dir.d\\file", "C:\\dir.d\\file"},
        {Win, ".png", ""},
        {Win, "C:.x", "C:"},
        {Win, "dir.d/file", "dir"},
        {Win, "", ""},
        {Posix, "archive.tar.gz", "archive.tar"},
        {Posix, "/dir.d/file", "/dir.d/file"},
        {Posix, "/pics/.png", "/pics/"},
        {Posix, "dir.d\\file", "dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StyleName(c.style)) + " " + c.input);
        EXPECT_EQ(RemoveExtension(c.input, c.style), QString(c.expected));
    }
}

TEST(PathUtilsTest, ReplaceExtension)
{
    struct Case {
        PathStyle style;
        const char* name;
        const char* ext;
        const char* expected;
    };
    // The new extension may come with or without its dot, and "" or "." only removes the old one.
    // "..x" is appended as given after ".png" is cut, giving "a..x". ".png" counts as all
    // extension and becomes ".bmp", while an empty name stays empty rather than becoming "bmp".
    const Case cases[] = {
        {Win, "img.png", ".bmp", "img.bmp"},
        {Win, "img", "bmp", "img.bmp"},
        {Win, "img.png", "", "img"},
        {Win, "img.png", ".", "img"},
        {Win, ".png", ".bmp", ".bmp"},
        {Win, "", "bmp", ""},
        {Win, "a.png", "..x", "a..x"},
        {Win, "C:\\dir.d\\img", ".bmp", "C:\\dir.d\\img.bmp"},
        {Posix, "/dir.d/img", ".bmp", "/dir.d/img.bmp"},
        {Posix, "/pics/img.png", ".bmp", "/pics/img.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StyleName(c.style)) + " " + c.name + " + " + c.ext);
        EXPECT_EQ(ReplaceExtension(c.name, c.ext, c.style), QString(c.expected));
    }
}

TEST(PathUtilsTest, JoinPath)
{
    struct Case {
        PathStyle style;
        const char* folder;
        const char* name;
        const char* ext;
        const char* expected;
    };
    // A name that is already absolute replaces the folder: a drive path, a root-relative "\\x" or
    // a UNC name on Windows, and a leading slash on Posix. "/x/a.png" is not absolute on Windows
    // and is joined with a backslash, and "C:a.png" on Posix is a plain name. An empty folder
    // returns the name alone, and an empty name gives the folder plus a delimiter. The row with
    // "sub.d\\a" and "png" expects the name with no extension added.
    const Case cases[] = {
        {Win, "C:\\pics", "*.png", "", "C:\\pics\\*.png"},
        {Win, "C:\\pics\\", "a.png", "", "C:\\pics\\a.png"},
        {Win, "C:\\pics", "a", ".png", "C:\\pics\\a.png"},
        {Win, "C:\\pics", "D:\\x\\a.png", "", "D:\\x\\a.png"},
        {Win, "C:\\pics", "\\x\\a.png", "", "\\x\\a.png"},
        {Win, "", "a.png", "", "a.png"},
        {Win, "C:\\pics", "", "", "C:\\pics\\"},
        {Win, "C:\\pics", "\\\\srv\\share\\a.png", "", "\\\\srv\\share\\a.png"},
        {Win, "C:\\pics", "sub.d\\a", "png", "C:\\pics\\sub.d\\a"},
        {Win, "C:\\pics", "/x/a.png", "", "C:\\pics\\/x/a.png"},
        {Posix, "/pics", "*.png", "", "/pics/*.png"},
        {Posix, "/pics/", "a.png", "", "/pics/a.png"},
        {Posix, "/pics", "a", ".png", "/pics/a.png"},
        {Posix, "/pics", "/x/a.png", "", "/x/a.png"},
        {Posix, "", "a.png", "", "a.png"},
        {Posix, "/pics", "", "", "/pics/"},
        {Posix, "/pics", "sub.d/a", "png", "/pics/sub.d/a"},
        {Posix, "/pics", "C:a.png", "", "/pics/C:a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StyleName(c.style)) + " " + c.folder + " + " + c.name + " + " + c.ext);
        EXPECT_EQ(JoinPath(c.folder, c.name, c.ext, c.style), QString(c.expected));
    }
}

TEST(PathUtilsTest, IsRealEntryName)
{
    // By default only "." and ".." are rejected, so "...", hidden names and "" pass. With the
    // second argument "_.", a name starting with "_" or "." is rejected, while "a_b", whose "_" is
    // inside, passes.
    EXPECT_FALSE(IsRealEntryName("."));
    EXPECT_FALSE(IsRealEntryName(".."));
    EXPECT_TRUE(IsRealEntryName("..."));
    EXPECT_TRUE(IsRealEntryName(".hidden"));
    EXPECT_TRUE(IsRealEntryName(""));
    EXPECT_FALSE(IsRealEntryName(".hidden", "_."));
    EXPECT_FALSE(IsRealEntryName("_tmp", "_."));
    EXPECT_TRUE(IsRealEntryName("a_b", "_."));
}

TEST(PathUtilsTest, CutFirstItemWalksTheListWithoutTrimming)
{
    struct Case {
        const char* list;
        QStringList items;
    };
    // Each call returns the text up to the first ';' and removes it, together with that separator,
    // from the list, so the loop ends once the list is empty. Spaces are kept (" *.gif"). Empty
    // items before or between separators are returned, but a trailing ';' yields no final empty
    // item.
    const Case cases[] = {
        {"*.png; *.gif", {"*.png", " *.gif"}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a"}},
        {";a", {"", "a"}},
        {"single", {"single"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        QString list = c.list;
        QStringList items;
        while (!list.isEmpty())
            items << CutFirstItem(list, QLatin1Char(';'));
        EXPECT_EQ(items, c.items);
    }
    // On an empty list the call returns a null string and leaves the list empty.
    QString empty;
    EXPECT_EQ(CutFirstItem(empty, QLatin1Char(';')), QString());
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PathUtilsTest, ReplaceCharReplacesEveryOccurrence)
{
    EXPECT_EQ(ReplaceChar("a/b/c", '/', '\\'), QString("a\\b\\c"));
    EXPECT_EQ(ReplaceChar("abc", 'x', 'y'), QString("abc"));
}

TEST(PathUtilsTest, FolderExistsFollowsLinksAndRejectsFiles)
{
    // The folder itself, the folder with a trailing delimiter and a symbolic link to it all count
    // as folders; a file, a missing path and "" do not.
    TempDir dir;
    const QString folder = dir.mkdir("folder");
    const QString file = dir.write("file.txt", "x");
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(FolderExists(folder + "/"));
#ifndef _WIN32 // QFile::link makes a shortcut on Windows, which is a file
    const QString link = dir.file("link");
    // ASSERT stops the test here, because without the link the next check has nothing to test.
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_TRUE(FolderExists(link));
#endif
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir.file("missing")));
    EXPECT_FALSE(FolderExists(""));
}

TEST(PathUtilsTest, CreateFolderPathCreatesEveryMissingParent)
{
    TempDir dir;
    const QString deep = dir.file("a/b/c");
    // Three missing levels are created in one call, with or without a trailing delimiter, and a
    // second call on the existing folder still reports success.
    EXPECT_TRUE(CreateFolderPath(deep + "/"));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(CreateFolderPath(deep)); // exists already
}

TEST(PathUtilsTest, CreateFolderPathFailsBelowAFile)
{
    TempDir dir;
    const QString file = dir.write("file", "x");
    // A path naming a file, or a folder below a file, fails, and the file is left in place.
    EXPECT_FALSE(CreateFolderPath(file));
    EXPECT_FALSE(CreateFolderPath(file + "/sub"));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST(PathUtilsTest, CreateFolderPathRaisesForAnEmptyPath)
{
    // An empty path raises a std::runtime_error with this exact message instead of returning
    // false, so reaching FAIL means no error was raised.
    try {
        CreateFolderPath("");
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to create directory");
    }
}

// One pixel per character, and a record of every form that was measured.
struct RecordingMeasure {
    QStringList measured;
    // Appends each measured text in call order and reports its character count as the width, so a
    // limit of N fits any form of at most N characters.
    TextWidthFunction function()
    {
        // The closure holds this, so the RecordingMeasure must outlive every call to the returned
        // function.
        return [this](const QString& text) {
            measured << text;
            return int(text.size());
        };
    }
};

TEST(PathUtilsTest, ShortenPathToWidthTakesEveryStepWhenNothingFits)
{
    struct Case {
        PathStyle style;
        const char* path;
        QStringList steps; // every form measured, in order
        const char* result;
    };
    // With width 0 nothing fits, so every step is measured. The first folder after the root
    // becomes "...", each further folder is dropped one at a time, then the root prefix goes,
    // leaving "...\\img.png" as the fifth form. The bare name is returned without being measured.
    // In a UNC or "//" path, the empty name between the two leading delimiters is the first one
    // replaced. "C:f.png" is measured once, and a Posix "C:/a/f.png" has no root, so it starts
    // from ".../a/f.png".
    const Case cases[] = {
        {Win,
         "C:\\Users\\me\\Pictures\\img.png",
         {"C:\\Users\\me\\Pictures\\img.png", "C:\\...\\me\\Pictures\\img.png",
          "C:\\...\\Pictures\\img.png", "C:\\...\\img.png", "...\\img.png"},
         "img.png"},
        {Win,
         "\\\\srv\\share\\dir\\f.png",
         {"\\\\srv\\share\\dir\\f.png", "\\...\\srv\\share\\dir\\f.png",
          "\\...\\share\\dir\\f.png", "\\...\\dir\\f.png", "\\...\\f.png", "...\\f.png"},
         "f.png"},
        {Win, "dir\\sub\\f.png", {"dir\\sub\\f.png", "...\\sub\\f.png", "...\\f.png"}, "f.png"},
        {Win, "C:f.png", {"C:f.png"}, "f.png"},
        {Posix,
         "/home/me/Pictures/img.png",
         {"/home/me/Pictures/img.png", "/.../me/Pictures/img.png", "/.../Pictures/img.png",
          "/.../img.png", ".../img.png"},
         "img.png"},
        {Posix,
         "//srv/share/dir/f.png",
         {"//srv/share/dir/f.png", "/.../srv/share/dir/f.png", "/.../share/dir/f.png",
          "/.../dir/f.png", "/.../f.png", ".../f.png"},
         "f.png"},
        {Posix, "/.../x/f.png", {"/.../x/f.png", "/.../f.png", ".../f.png"}, "f.png"},
        {Posix, "C:/a/f.png", {"C:/a/f.png", ".../a/f.png", ".../f.png"}, "f.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StyleName(c.style)) + " " + c.path);
        RecordingMeasure measure;
        EXPECT_EQ(ShortenPathToWidth(c.path, measure.function(), 0, c.style), QString(c.result));
        EXPECT_EQ(measure.measured, c.steps);
    }
}

TEST(PathUtilsTest, ShortenPathToWidthReturnsTheFirstFormThatFits)
{
    const QString path = "C:\\Users\\me\\Pictures\\img.png";
    // The limit is inclusive: at a width equal to a form's length, and one above it, that form is
    // the first that fits and is returned.
    const QStringList forms = {path, "C:\\...\\me\\Pictures\\img.png", "C:\\...\\Pictures\\img.png",
                               "C:\\...\\img.png", "...\\img.png", "img.png"};
    for (const QString& form : forms) {
        SCOPED_TRACE(form.toStdString());
        RecordingMeasure measure;
        EXPECT_EQ(ShortenPathToWidth(path, measure.function(), int(form.size()), Win), form);
        // Wider by one pixel than the form: the same form still fits.
        EXPECT_EQ(ShortenPathToWidth(path, measure.function(), int(form.size()) + 1, Win), form);
    }
}

TEST(PathUtilsTest, ShortenPathToWidthLeavesABareFileNameAlone)
{
    RecordingMeasure measure;
    // A name without any delimiter is returned unchanged however narrow the limit, and an empty
    // path gives an empty string.
    EXPECT_EQ(ShortenPathToWidth("a-long-name.png", measure.function(), 3, Win),
              QString("a-long-name.png"));
    EXPECT_EQ(ShortenPathToWidth("a-long-name.png", measure.function(), 3, Posix),
              QString("a-long-name.png"));
    EXPECT_EQ(ShortenPathToWidth("", measure.function(), 0, Posix), QString());
}

} // namespace
