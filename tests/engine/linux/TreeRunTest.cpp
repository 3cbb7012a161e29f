#include "engine/ConversionRun.h"

#include "engine/RunTexts.h"
#include "imaging/Imaging.h"
#include "platform/FileFaults.h"
#include "platform/FileSystem.h"
#include "engine/RunFixtures.h"
#include "common/DeepTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

using namespace vexelto;

namespace {

std::string Native(const TempDir& dir, const std::string& name = {})
{
    return dir.path().toStdString() + (name.empty() ? "" : "/" + name);
}

// Every entry below folder (links not followed) with what it is: "dir",
// "link", or the file's size and modification time; names as bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).native();
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        entries[name] = S_ISDIR(info.st_mode)   ? "dir"
                        : S_ISLNK(info.st_mode) ? "link"
                                                : std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec)
                                                      + "." + std::to_string(info.st_mtim.tv_nsec);
    }
    return entries;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& snapshot)
{
    std::vector<std::string> names;
    for (const auto& [name, what] : snapshot)
        names.push_back(name);
    return names;
}

void SetModified(const std::string& path, std::int64_t seconds, long nanoseconds, bool ofTheLink = false)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, ofTheLink ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

class TreeRun : public testing::Test {
protected:
    TreeRun()
    {
        settings.pngFolder = src.path().toStdString();
        settings.bmpFolder = out.path().toStdString();
        settings.maskList = "*.png";
        settings.recursive = true;
    }

    // Prepares and runs; the run's counts, and what each file became.
    RunCounts run(QStringList* skippedReasons = nullptr)
    {
        ConversionRun conversion(settings);
        conversion.setConfirmCreate([](const QString&, const QString&) { return true; });
        EXPECT_EQ(conversion.prepare(), ConversionRun::Preparation::Ready);
        files = conversion.files();
        plan = conversion.plan();
        passed = conversion.passedFolders();
        if (skippedReasons)
            QObject::connect(&conversion, &ConversionRun::skipped,
                             [skippedReasons](int, const QString& reason) { *skippedReasons << reason; });
        return conversion.exec();
    }

    TempDir src, out;
    RunSettings settings;
    QStringList files;
    std::vector<FilePlan> plan;
    std::vector<PassedFolder> passed;
};

// The tree below the PNG folder is mirrored below the target ("%SubDir%"
// still the PNG folder's own name) byte for byte; folders appear only where
// a file is written: not for a folder without matches, nor for one whose only
// file failed or was passed over. Links to folders are not followed.
TEST_F(TreeRun, MirrorsTheTreeByItsBytesAndMakesFoldersOnlyWhereAFileIsWritten)
{
    src.write("x.png", TestPng(1));
    src.write("a/Y.PNG", TestPng(2));
    src.write("a/note.txt", "not matched");
    src.write("a/b/z.png", TestPng(3));
    ASSERT_EQ(::symlink("../x.png", src.file("a/l.png").toLocal8Bit().constData()), 0);
    src.write("sp ace/w.png", TestPng(4));
    for (const char* folder : {"caf\xE9", "caf\xE8"})
        ASSERT_EQ(::mkdir(Native(src, folder).c_str(), 0755), 0);
    WriteNative(src, "caf\xE9/n.png", TestPng(5));
    WriteNative(src, "caf\xE8/n.png", TestPng(6));
    src.mkdir("empty");
    src.write("textonly/readme.txt", "no image");
    src.write("bad/broken.png", "not a PNG file");
    src.mkdir("pipes");
    ASSERT_EQ(::mkfifo(src.file("pipes/p.png").toLocal8Bit().constData(), 0600), 0);
    TempDir elsewhere;
    elsewhere.write("o.png", TestPng(7));
    ASSERT_EQ(::symlink(elsewhere.path().toLocal8Bit().constData(), src.file("link").toLocal8Bit().constData()), 0);
    settings.bmpFolder = out.file("%SubDir%").toStdString();
    settings.keepGoing = true;

    const RunCounts counts = run();
    const QString bad = QStringLiteral("caf\uFFFD");
    EXPECT_EQ(files, (QStringList{src.file("x.png"), src.file("a/l.png"), src.file("a/Y.PNG"), src.file("a/b/z.png"),
                                  src.file("bad/broken.png"), src.file(bad + "/n.png"), src.file(bad + "/n.png"),
                                  src.file("pipes/p.png"), src.file("sp ace/w.png")}));
    EXPECT_EQ(counts.written, 7);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.skipped, 1);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].path, Native(src, "link"));
    EXPECT_EQ(passed[0].why, PassedFolder::Why::Link);

    const std::string target = Native(out, QFileInfo(src.path()).fileName().toStdString());
    const std::map<std::string, std::string> tree = Snapshot(target);
    EXPECT_EQ(Names(tree), (std::vector<std::string>{"a", "a/Y.bmp", "a/b", "a/b/z.bmp", "a/l.bmp", "caf\xE8",
                                                     "caf\xE8/n.bmp", "caf\xE9", "caf\xE9/n.bmp", "sp ace",
                                                     "sp ace/w.bmp", "x.bmp"}));
    // Each file from its own source: the two folders that differ in one byte hold different pictures.
    EXPECT_EQ(ReadNative(target + "/a/l.bmp"), ReadNative(target + "/x.bmp"));
    EXPECT_NE(ReadNative(target + "/caf\xE8/n.bmp"), ReadNative(target + "/caf\xE9/n.bmp"));
    EXPECT_TRUE(ReadNative(target + "/caf\xE9/n.bmp").startsWith("BM"));
}

// Masks match file names in every folder; a quoted name is one name, found
// wherever it occurs.
TEST_F(TreeRun, MasksMatchFileNamesInEveryFolder)
{
    for (const char* name : {"a;b.png", "one/a;b.png", "one/c.png", "one/two/logo1.PNG", "one/two/logo22.png"})
        src.write(name, TestPng(name[0]));
    settings.maskList = "\"a;b.png\";logo?.png;one/*.png";
    run();
    EXPECT_EQ(files, (QStringList{src.file("a;b.png"), src.file("one/a;b.png"), src.file("one/two/logo1.PNG")}));
}

// Two files of the tree whose BMP files are one file are refused before any
// work, whatever the folders are: a link in the target that joins two
// subfolders, or a target that ignores letter case where the subfolders are
// still to be made.
TEST_F(TreeRun, ClashAcrossSubfoldersIsRefusedBeforeAnyWork)
{
    src.write("a/x.png", TestPng(1));
    src.write("b/x.png", TestPng(2));
    out.mkdir("b");
    ASSERT_EQ(::symlink("b", out.file("a").toLocal8Bit().constData()), 0);
    QStringList reasons;
    RunCounts counts = run(&reasons);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(counts.refused, 1);
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(src.file("a/x.png"))) << reasons[0].toStdString();
    EXPECT_EQ(ReadFileBytes(out.file("b/x.bmp")).left(2), "BM");

    TempDir cased, folded;
    cased.write("A/x.png", TestPng(1));
    cased.write("a/x.png", TestPng(2));
    const ScopedCaseInsensitiveFolder declared(folded.path().toStdString());
    settings.pngFolder = cased.path().toStdString();
    settings.bmpFolder = folded.path().toStdString();
    reasons.clear();
    counts = run(&reasons);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(counts.refused, 1);
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(cased.file("A/x.png"))) << reasons[0].toStdString();
    EXPECT_EQ(Names(Snapshot(folded.path().toStdString())), (std::vector<std::string>{"A", "A/x.bmp"}));
}

// A target inside the PNG folder holds the run's own output: it is not
// searched, or every run would convert the last one's files one level deeper.
TEST_F(TreeRun, TheTargetInsideTheTreeIsNotSearched)
{
    src.write("a/x.png", TestPng(1));
    settings.bmpFolder = src.file("bmp").toStdString();
    settings.maskList = "*";
    src.write("bmp/old.png", TestPng(2));
    const RunCounts counts = run();
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(files, QStringList{src.file("a/x.png")});
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].why, PassedFolder::Why::Excluded);
    EXPECT_TRUE(QFileInfo(src.file("bmp/a/x.bmp")).isFile());
}

// --newer compares modification times to the nanosecond: a BMP file as new
// as its PNG file, or newer, is up to date; one older by a nanosecond is
// not. Seconds count before nanoseconds.
TEST_F(TreeRun, NewerDecidesByModificationTimeToTheNanosecond)
{
    constexpr std::int64_t png = 1700000000;
    constexpr long pngNs = 500;
    const struct {
        bool bmp;
        std::int64_t seconds;
        long nanoseconds;
        FilePlan::Action action;
        FilePlan::Why why;
    } cases[] = {
        {false, 0, 0, FilePlan::Action::Write, FilePlan::Why::Missing},
        {true, png, pngNs - 1, FilePlan::Action::Write, FilePlan::Why::Older},
        {true, png - 1, 999999999, FilePlan::Action::Write, FilePlan::Why::Older},
        {true, png, pngNs, FilePlan::Action::UpToDate, FilePlan::Why::Older},
        {true, png, pngNs + 1, FilePlan::Action::UpToDate, FilePlan::Why::Older},
        {true, png + 1, 0, FilePlan::Action::UpToDate, FilePlan::Why::Older},
    };
    const std::size_t count = std::size(cases);
    for (std::size_t i = 0; i < count; ++i) {
        const QString name = QStringLiteral("sub/f%1").arg(i);
        src.write(name + ".png", TestPng(int(i)));
        SetModified(src.file(name + ".png").toStdString(), png, pngNs);
        if (cases[i].bmp) {
            out.write(name + ".bmp", "old contents");
            SetModified(out.file(name + ".bmp").toStdString(), cases[i].seconds, cases[i].nanoseconds);
        }
    }
    settings.newerOnly = true;
    RunCounts counts = run();
    ASSERT_EQ(plan.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan[i].action, cases[i].action);
        if (cases[i].action == FilePlan::Action::Write) {
            EXPECT_EQ(plan[i].why, cases[i].why);
        }
        const QByteArray bmp = ReadFileBytes(out.file(QStringLiteral("sub/f%1.bmp").arg(i)));
        EXPECT_EQ(bmp.startsWith("BM"), cases[i].action == FilePlan::Action::Write);
    }
    EXPECT_EQ(counts.written, 3);
    EXPECT_EQ(counts.upToDate, 3);
    EXPECT_EQ(FinishedText(counts), "3 images converted, 3 already up to date!");

    // Again: nothing is written, not a byte, not a time.
    const auto before = Snapshot(out.path().toStdString());
    counts = run();
    EXPECT_EQ(counts.written, 0);
    EXPECT_EQ(counts.upToDate, int(count));
    EXPECT_EQ(Snapshot(out.path().toStdString()), before);

    // Without --newer every BMP file is written over.
    settings.newerOnly = false;
    counts = run();
    EXPECT_EQ(counts.written, int(count));
    EXPECT_EQ(plan[0].why, FilePlan::Why::Replaced);
}

// A PNG file replaced while it is converted (cp new tmp && mv tmp a.png):
// the BMP file of the old picture takes the time the old file had, so the
// next --newer run converts the new picture, and the one after finds it up
// to date. A BMP file stamped when it was written would count as up to date
// for good.
TEST_F(TreeRun, NewerConvertsAgainAPngReplacedWhileItWasConverted)
{
    settings.recursive = false;
    settings.newerOnly = true;
    const std::string png = Native(src, "a.png");
    src.write("a.png", TestPng(1));
    SetModified(png, 1700000000, 0);
    const QByteArray newPicture = TestPng(2);
    {
        // The first step of writing the BMP file: the PNG file is open by then.
        const ScopedFileFault replace(FileStep::Write, 1, [&] {
            src.write("a.png.tmp", newPicture);
            std::filesystem::rename(png + ".tmp", png);
        }, "/a.bmp");
        EXPECT_EQ(run().written, 1);
        EXPECT_GE(replace.calls(), 1);
    }
    const auto bmp = [&] { return ReadFileBytes(out.file("a.bmp")); };
    const std::vector<std::uint8_t> expected = imaging::ConvertPngBytesToBmp(
        std::span(reinterpret_cast<const std::uint8_t*>(newPicture.constData()), std::size_t(newPicture.size())),
        "a.png", settings.options);
    const QByteArray newBmp(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size()));
    EXPECT_NE(bmp(), newBmp) << "the old picture was read";

    RunCounts counts = run();
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].action, FilePlan::Action::Write);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(bmp(), newBmp);

    counts = run();
    EXPECT_EQ(plan[0].action, FilePlan::Action::UpToDate);
    EXPECT_EQ(counts.written, 0);
}

// A BMP name that is a link is compared by the file it leads to, which is
// what the run writes; the link's own time does not count, and the link stays.
TEST_F(TreeRun, NewerComparesTheFileALinkedBmpLeadsTo)
{
    settings.recursive = false;
    settings.newerOnly = true;
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    SetModified(src.file("a.png").toStdString(), 1700000000, 0);
    out.write("real/a.bmp", "old contents");
    ASSERT_EQ(::symlink("real/a.bmp", out.file("a.bmp").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("real/b.bmp", out.file("b.bmp").toLocal8Bit().constData()), 0); // leads nowhere yet

    SetModified(out.file("real/a.bmp").toStdString(), 1700000001, 0);
    SetModified(out.file("a.bmp").toStdString(), 1600000000, 0, true);
    RunCounts counts = run();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].action, FilePlan::Action::UpToDate);
    EXPECT_EQ(plan[1].action, FilePlan::Action::Write);
    EXPECT_EQ(plan[1].why, FilePlan::Why::Missing);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(ReadFileBytes(out.file("real/a.bmp")), "old contents");
    EXPECT_TRUE(ReadFileBytes(out.file("real/b.bmp")).startsWith("BM"));

    SetModified(out.file("real/a.bmp").toStdString(), 1600000000, 0);
    SetModified(out.file("a.bmp").toStdString(), 1800000000, 0, true);
    counts = run();
    EXPECT_EQ(plan[0].action, FilePlan::Action::Write);
    EXPECT_EQ(plan[0].why, FilePlan::Why::Older);
    EXPECT_EQ(plan[1].action, FilePlan::Action::UpToDate);
    EXPECT_EQ(counts.written, 1);
    EXPECT_TRUE(ReadFileBytes(out.file("real/a.bmp")).startsWith("BM"));
    for (const char* link : {"a.bmp", "b.bmp"})
        EXPECT_TRUE(QFileInfo(out.file(link)).isSymLink()) << link;
}

// A dry run decides as the run would, asks nothing, makes no folder, writes
// no file and cannot be started.
TEST_F(TreeRun, DryRunDecidesButWritesNothingAndMakesNoFolder)
{
    src.write("x.png", TestPng(1));
    src.write("a/y.png", TestPng(2));
    src.write("a/z.png", TestPng(3));
    out.write("kept/a/y.bmp", "old contents");
    SetModified(out.file("kept/a/y.bmp").toStdString(), 1600000000, 0);
    settings.newerOnly = true;
    settings.dryRun = true;
    for (const QString& target : {out.file("new/%SubDir%"), out.file("kept")}) {
        SCOPED_TRACE(target.toStdString());
        settings.bmpFolder = target.toStdString();
        const auto before = Snapshot(out.path().toStdString());
        ConversionRun dry(settings);
        bool asked = false;
        dry.setConfirmCreate([&](const QString&, const QString&) { return asked = true; });
        ASSERT_EQ(dry.prepare(), ConversionRun::Preparation::Ready);
        EXPECT_FALSE(asked);
        ASSERT_EQ(dry.plan().size(), 3u);
        const bool kept = target.endsWith("kept");
        EXPECT_EQ(dry.plan()[1].why, kept ? FilePlan::Why::Older : FilePlan::Why::Missing);
        EXPECT_EQ(dry.plan()[2].why, FilePlan::Why::Missing);
        EXPECT_EQ(dry.output(1), (kept ? out.file("kept") : out.file("new/") + QFileInfo(src.path()).fileName()) + "/a/y.bmp");
        EXPECT_THROW(dry.exec(), std::logic_error);
        EXPECT_THROW(dry.start(), std::logic_error);
        EXPECT_EQ(Snapshot(out.path().toStdString()), before);
    }
}

// A tree 20,000 folders deep under the usual limit of 1,024 descriptors: a
// dry run finds the picture at the bottom and plans its BMP file at the
// mirrored place.
TEST_F(TreeRun, ADryRunReachesTheBottomOfATreeDeeperThanTheDescriptorLimit)
{
    constexpr int kLevels = 20000;
    const ScopedFileLimit limit;
    const TempDir src(TempDir::Place::InMemory), out(TempDir::Place::InMemory);
    settings.pngFolder = Native(src);
    settings.bmpFolder = Native(out);
    const DeepTree deep(Native(src, "deep"), kLevels, "d", "bottom.png", TestPng(1));
    settings.dryRun = true;
    ConversionRun dry(settings);
    ASSERT_EQ(dry.prepare(), ConversionRun::Preparation::Ready);
    std::string below = "deep";
    for (const std::string& name : deep.names())
        below += "/" + name;
    ASSERT_EQ(dry.nativeFiles(), std::vector<std::string>{Native(src, below + "/bottom.png")});
    EXPECT_EQ(dry.plan()[0].action, FilePlan::Action::Write);
    EXPECT_EQ(dry.plan()[0].why, FilePlan::Why::Missing);
    EXPECT_EQ(dry.output(0).toStdString(), Native(out, below + "/bottom.bmp"));
    EXPECT_TRUE(dry.passedFolders().empty());
}

// A picture whose path is longer than the system takes whole (PATH_MAX) is
// read in its folder and its BMP file written at the mirrored place.
TEST_F(TreeRun, APictureBeyondPathMaxIsConvertedToTheMirroredPlace)
{
    const std::string name(200, 'n');
    const DeepTree deep(Native(src, "long"), PATH_MAX / 200 + 1, name, "p.png", TestPng(1));
    const RemovedAtEnd mirrored(Native(out, "long"));
    const RunCounts counts = run();
    ASSERT_EQ(files.size(), 1);
    EXPECT_GT(files[0].size(), PATH_MAX);
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(counts.failed + counts.skipped, 0);
    std::vector<std::string> names{"long"};
    names.insert(names.end(), deep.names().begin(), deep.names().end());
    names.push_back("p.bmp");
    EXPECT_TRUE(ReadBelow(out.path().toStdString(), names).startsWith("BM"));
}

// A folder of the tree swapped for a link after the search is not followed:
// its picture is passed over with the reason, nothing is read through the
// link, and no folder is left behind for it.
TEST_F(TreeRun, AFolderSwappedForALinkAfterTheSearchIsNotFollowed)
{
    src.write("a/x.png", TestPng(1));
    TempDir elsewhere;
    elsewhere.write("x.png", TestPng(2));
    ConversionRun conversion(settings);
    ASSERT_EQ(conversion.prepare(), ConversionRun::Preparation::Ready);
    ASSERT_EQ(conversion.files(), QStringList{src.file("a/x.png")});
    ASSERT_TRUE(QDir().rename(src.file("a"), src.file("a-searched")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), src.file("a")));

    QStringList reasons;
    QObject::connect(&conversion, &ConversionRun::skipped, [&](int, const QString& reason) { reasons << reason; });
    const RunCounts counts = conversion.exec();
    EXPECT_EQ(counts.written, 0);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(reasons, QStringList{"its folder was replaced since the search, and is not followed"});
    EXPECT_TRUE(Snapshot(out.path().toStdString()).empty());
}

} // namespace
