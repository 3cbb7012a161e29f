#include "common/AsNobody.h"
#include "common/TempDir.h"
#include "common/TestImages.h"
#include "engine/PngFile.h"
#include "imaging/Imaging.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray TestPng(int seed, bool transparent = false)
{
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(seed * 40 % 256, 90, 200));
    return PngBytes(image);
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes; // standard output as written (-0 prints raw bytes)
};

// Runs the program with its standard streams on pipes (so: no terminal), in
// English unless the arguments or extra say otherwise, and with its own
// config folder so a user's language settings cannot leak in.
Outcome RunProgram(const QString& program, const QStringList& args, const QMap<QString, QString>& extra = {},
                   const std::function<void()>& inChild = {}, const QByteArray& input = {})
{
    static const TempDir config;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C");
    env.insert("XDG_CONFIG_HOME", config.path());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        env.insert(it.key(), it.value());
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.remove("LANGUAGE");
    process.setProcessEnvironment(env);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
            QString::fromUtf8(process.readAllStandardError()), out};
}

Outcome RunCli(const QStringList& args, const QMap<QString, QString>& extra = {},
               const std::function<void()>& inChild = {}, const QByteArray& input = {})
{
    return RunProgram(QStringLiteral(VEXELTO_CLI_PATH), args, extra, inChild, input);
}

QStringList Bmps(const QString& folder)
{
    return QDir(folder).entryList({"*.bmp"}, QDir::Files, QDir::Name);
}

class Cli : public testing::Test {
protected:
    TempDir src, out;

    // The program for a test that runs it as nobody when it is root, on src
    // and out opened to everyone; empty, with the reason, when nobody could
    // not run it or reach them.
    ProgramForNobody programForNobody()
    {
        if (::geteuid() != 0)
            return {QStringLiteral(VEXELTO_CLI_PATH), {}};
        for (const TempDir* folder : {&src, &out})
            if (!NobodyCanRun(folder->path()))
                return {{}, QStringLiteral("nobody cannot reach the temporary folder %1").arg(folder->path())};
        return ProgramNobodyCanRun(QStringLiteral(VEXELTO_CLI_PATH), programCopy);
    }

private:
    TempDir programCopy;
};

TEST_F(Cli, ConvertsAFolderAndReportsEachFileAndTheCount)
{
    src.write("a.png", TestPng(1));
    src.write("B.PNG", TestPng(2));
    src.write("note.txt", "x");
    const Outcome r = RunCli({src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Converting: " + src.file("a.png") + "\nConverting: " + src.file("B.PNG") +
                         "\n2 images converted!\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Bmps(out.path()), (QStringList{"B.bmp", "a.bmp"}));
}

// Each kind's options reach the conversion: the file is the library's for
// the same options, byte for byte.
TEST_F(Cli, EveryBmpKindIsWrittenAsTheLibraryMakesIt)
{
    using vexelto::imaging::Alpha;
    using vexelto::imaging::Dither;
    using vexelto::imaging::PixelFormat;
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixelColor(x, y, QColor(x * 40, y * 60, 255 - x * 30, x == 3 ? 0 : 255 - y * 50));
    const QString png = src.write("a.png", PngBytes(image));
    const struct {
        QStringList args;
        PixelFormat format;
        Dither dither;
        Alpha alpha;
        bool topDown;
    } cases[] = {
        {{"-d", "1"}, PixelFormat::pf1bit, Dither::FloydSteinberg, Alpha::Composite, false},
        {{"-d", "1", "--dither", "none", "--top-down"}, PixelFormat::pf1bit, Dither::None, Alpha::Composite, true},
        {{"-d", "4"}, PixelFormat::pf4bit, Dither::FloydSteinberg, Alpha::Composite, false},
        {{"-d", "16"}, PixelFormat::pf16bit, Dither::FloydSteinberg, Alpha::Composite, false},
        {{"-d", "16", "--format", "rgb555", "--dither", "none"}, PixelFormat::pf15bit, Dither::None, Alpha::Composite,
         false},
        {{"-d", "32", "--alpha", "keep", "--top-down"}, PixelFormat::pf32bit, Dither::FloydSteinberg, Alpha::Keep, true},
    };
    for (const auto& c : cases) {
        const QString folder = out.mkdir(c.args.join(u'_'));
        const Outcome r = RunCli(c.args + QStringList{"-q", "-b", "#102030", src.path(), folder});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        vexelto::imaging::ConvertOptions options;
        options.background = 0x302010;
        options.format = c.format;
        options.dither = c.dither;
        options.alpha = c.alpha;
        options.topDown = c.topDown;
        vexelto::PngFile source(png.toStdString());
        const auto expected = vexelto::imaging::ConvertPngToBmp(source, options);
        EXPECT_EQ(ReadFileBytes(folder + "/a.bmp"),
                  QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())))
            << c.args.join(' ').toStdString();
    }
}

TEST_F(Cli, OneFileNoMatchAndQuiet)
{
    src.write("a.png", TestPng(1));
    Outcome r = RunCli({src.path()}); // BMP folder defaults to the PNG folder
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.endsWith("Converted: " + src.file("a.png") + "\n")) << r.out.toStdString();
    EXPECT_EQ(Bmps(src.path()), QStringList{"a.bmp"});

    r = RunCli({"-m", "*.gif", src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "No matching images found!\n");

    r = RunCli({"-q", "-m", "*.png;*.png", src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Bmps(out.path()), QStringList{"a.bmp"});
}

TEST_F(Cli, SpeaksGermanByOptionByLanguageSettingsFileAndByLang)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    const QString german = "Konvertiere: " + src.file("a.png") + "\nKonvertiere: " + src.file("b.png") +
                           "\n2 Bilder konvertiert!\n";

    EXPECT_EQ(RunCli({"--lang", "de", src.path(), out.path()}).out, german);
    EXPECT_EQ(RunCli({src.path(), out.path()}, {{"LANG", "de_DE.UTF-8"}}).out, german);

    TempDir config;
    config.write("Kestrelworks/vexelto.cfg", "[Language]\nLangID=de\n");
    EXPECT_EQ(RunCli({src.path(), out.path()}, {{"XDG_CONFIG_HOME", config.path()}}).out, german);
    // The command line wins over the settings file.
    EXPECT_EQ(RunCli({"--lang", "en", src.path(), out.path()}, {{"XDG_CONFIG_HOME", config.path()}}).out,
              "Converting: " + src.file("a.png") + "\nConverting: " + src.file("b.png") +
                  "\n2 images converted!\n");
    EXPECT_EQ(RunCli({"--lang", "de", "-m", "*.gif", src.path(), out.path()}).out,
              "Keine passenden Bilder gefunden!\n");
}

TEST_F(Cli, OptionsReachTheConversion)
{
    src.write("t.png", TestPng(0, true));
    const Outcome r = RunCli({"-q", "-b", "#FF8000", "-d", "32", "-j", "1", src.path(), out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage bmp(out.file("t.bmp"));
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.depth(), 32);
    EXPECT_EQ(QColor(bmp.pixel(2, 2)), QColor(255, 128, 0));
}

TEST_F(Cli, FailingFileStopsWithExitOneUnlessKeepGoing)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", "not an image at all");
    src.write("c.png", TestPng(3));
    Outcome r = RunCli({src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("vexelto-cli: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("b.png")) << r.err.toStdString();
    EXPECT_EQ(Bmps(out.path()), QStringList{"a.bmp"});

    r = RunCli({"--keep-going", src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("b.png"));
    EXPECT_TRUE(r.out.endsWith("2 images converted, 0 already up to date, 0 skipped, 1 failed.\n")) << r.out.toStdString();
    EXPECT_EQ(Bmps(out.path()), (QStringList{"a.bmp", "c.bmp"}));
}

TEST_F(Cli, EmptyFileIsSkippedWithAWarning)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", "");
    const Outcome r = RunCli({src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(src.file("b.png") + ": skipped")) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("1 images converted, 0 already up to date, 1 skipped, 0 failed.\n")) << r.out.toStdString();
}

TEST_F(Cli, FilesThatWouldReplaceAnotherFileOfTheRunAreRefusedWithExitOne)
{
    src.write("a.png", TestPng(1));
    src.write("a.PNG", TestPng(2));
    Outcome r = RunCli({src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(src.file("a.png") + ": skipped: ") && r.err.contains(src.file("a.PNG")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("1 images converted, 0 already up to date, 1 skipped, 0 failed.\n")) << r.out.toStdString();

    const QByteArray png = TestPng(3);
    src.write("pic.bmp", png); // a PNG under a BMP name, converted into its own folder
    r = RunCli({"-m", "pic.bmp", src.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(src.file("pic.bmp") + ": skipped: ")) << r.err.toStdString();
    QFile kept(src.file("pic.bmp"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), png);
}

TEST_F(Cli, NoThreadToConvertOnExitsOneWithAMessage)
{
    src.write("a.png", TestPng(1));
    // Root is exempt from the process limit: the program then runs as nobody,
    // who must reach both folders.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                          | QFile::WriteOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(src.path(), everyone) && QFile::setPermissions(out.path(), everyone));
    const ProgramForNobody program = programForNobody();
    if (program.path.isEmpty())
        GTEST_SKIP() << program.unusable.toStdString();
    const Outcome r = RunProgram(program.path, {src.path(), out.path()}, {}, [] {
        const rlimit none{1, 1};
        if ((::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) || ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(100);
    });
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("vexelto-cli: cannot start a thread")) << r.err.toStdString();
    EXPECT_TRUE(Bmps(out.path()).isEmpty());
}

// Run by unshare in a mount namespace of its own, so that nothing outside
// sees the mount: mounts a small memory file system on $1, leaves "old
// contents" in b.bmp and 16 KiB free, runs the rest of the arguments (the
// program) into it and copies what is left there into $2, which is all that
// outlives the namespace. A set-up step that fails ends the script.
const char* const kFullDiskScript = R"(
disk=$1 snapshot=$2
shift 2
mount -t tmpfs -o size=128k vexelto-full "$disk" || exit 90
printf 'old contents' > "$disk/b.bmp" && head -c 16384 /dev/zero > "$disk/reserve" || exit 90
cat /dev/zero > "$disk/filler" 2> /dev/null
rm "$disk/reserve" || exit 90
"$@"
status=$?
cp -a "$disk/." "$snapshot/" || exit 90
exit $status
)";

// A real full disk: the BMP of b.png does not fit, those of a.png and c.png do.
TEST_F(Cli, FullDiskStopsAtTheFileThatDoesNotFitOrGoesOnWithKeepGoing)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare program (util-linux) to mount a file system in a namespace of its own";
    src.write("a.png", TestPng(1));
    QImage large(100, 100, QImage::Format_RGB32); // 30 KB as a BMP
    large.fill(QColor(10, 200, 30));
    src.write("b.png", PngBytes(large));
    src.write("c.png", TestPng(3));

    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "--keep-going" : "");
        const TempDir disk, snapshot;
        QStringList args{"--mount", "--propagation", "private"};
        if (::geteuid() != 0)
            args << "--map-root-user"; // where unprivileged user namespaces are allowed
        args << "sh" << "-c" << kFullDiskScript << "sh" << disk.path() << snapshot.path()
             << QStringLiteral(VEXELTO_CLI_PATH) << "-q";
        if (keepGoing)
            args << "--keep-going";
        args << src.path() << disk.path();
        const Outcome r = RunProgram(unshare, args);
        if (!QFile::exists(snapshot.file("filler")))
            GTEST_SKIP() << "cannot mount a memory file system in a mount namespace of its own here: "
                         << r.err.trimmed().toStdString();

        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(disk.file("b.bmp") + ": cannot write file: No space left on device"))
            << r.err.toStdString();
        const QStringList left = keepGoing ? QStringList{"a.bmp", "b.bmp", "c.bmp", "filler"}
                                           : QStringList{"a.bmp", "b.bmp", "filler"};
        EXPECT_EQ(QDir(snapshot.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        QFile old(snapshot.file("b.bmp"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old contents");
        EXPECT_EQ(QImage(snapshot.file("a.bmp")).size(), QSize(5, 4));
        if (keepGoing) {
            EXPECT_EQ(QImage(snapshot.file("c.bmp")).size(), QSize(5, 4));
        }
    }
}

// Written over another user's file by someone who cannot give it back to
// that user: the file is written and the run says whose it is no longer.
TEST_F(Cli, OverwritingAnotherUsersFileSaysTheOwnerCouldNotBeKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    src.write("a.png", TestPng(1));
    out.write("a.bmp", "old contents, root's");
    for (const QString& folder : {src.path(), out.path()})
        ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(::chmod(out.file("a.bmp").toLocal8Bit().constData(), 0666), 0);
    const ProgramForNobody program = programForNobody();
    if (program.path.isEmpty())
        GTEST_SKIP() << program.unusable.toStdString();
    const Outcome r = RunProgram(program.path, {"-q", src.path(), out.path()}, {}, [] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(out.file("a.bmp") + ": written, but the old file's owner and group could not be kept"))
        << r.err.toStdString();
    EXPECT_EQ(QImage(out.file("a.bmp")).size(), QSize(5, 4));
    EXPECT_EQ(QFileInfo(out.file("a.bmp")).ownerId(), kNobody);
}

// Run by unshare in a mount namespace of its own: makes an exFAT file system
// in the image file $1, mounts it on $2 through FUSE, runs the rest of the
// arguments (the program) and copies what is left there into $3. A set-up
// step that fails ends the script with 90.
const char* const kExfatScript = R"(
image=$1 disk=$2 snapshot=$3
shift 3
truncate -s 8M "$image" && mkfs.exfat "$image" > /dev/null || exit 90
loop=$(losetup -f --show "$image") || exit 90
mount.exfat-fuse "$loop" "$disk" || { losetup -d "$loop"; exit 90; }
"$@"
status=$?
cp -r "$disk/." "$snapshot/"
umount "$disk"
losetup -d "$loop"
exit $status
)";

// Why kExfatScript cannot run here; empty when it can.
QString WhyNoExfat()
{
    for (const char* tool : {"unshare", "mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()
            && QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
            return QStringLiteral("no %1 to mount an exFAT file system (packages exfatprogs, exfat-fuse)").arg(tool);
    }
    if (::geteuid() != 0)
        return QStringLiteral("mounting an exFAT image needs a loop device, which needs root");
    return {};
}

// A real file system that ignores letter case: "A.png" and "a.png" would make
// one BMP file there, so the second is refused instead of overwriting it.
TEST_F(Cli, CaseInsensitiveTargetIsRecognisedOnARealFileSystem)
{
    if (const QString why = WhyNoExfat(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    src.write("A.png", TestPng(1));
    src.write("a.png", TestPng(2));
    const TempDir work, disk, snapshot;
    const QStringList args{"--mount", "--propagation", "private", "sh", "-c", kExfatScript, "sh",
                           work.file("exfat.img"), disk.path(), snapshot.path(),
                           QStringLiteral(VEXELTO_CLI_PATH), "-q", src.path(), disk.path()};
    const Outcome r = RunProgram(QStandardPaths::findExecutable("unshare"), args,
                                 {{"PATH", qEnvironmentVariable("PATH") + ":/usr/sbin:/sbin"}});
    if (r.exitCode == 90)
        GTEST_SKIP() << "cannot mount an exFAT file system here: " << r.err.trimmed().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("would replace the one made from " + src.file("A.png"))) << r.err.toStdString();
    EXPECT_EQ(Bmps(snapshot.path()), QStringList{"A.bmp"});
    EXPECT_EQ(QImage(snapshot.file("A.bmp")).pixelColor(0, 0), QImage(src.file("A.png")).pixelColor(0, 0));
}

// exFAT keeps whole seconds: a BMP file stamped with its PNG file's time cut
// down would look older for good, and every --newer run would convert again.
TEST_F(Cli, NewerCountsABmpUpToDateOnAFileSystemWithCoarseTimes)
{
    if (const QString why = WhyNoExfat(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString png = src.write("a.png", TestPng(1));
    const timespec halfPast[2] = {{0, UTIME_OMIT}, {1'767'261'601, 500'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, png.toLocal8Bit().constData(), halfPast, 0), 0);
    const TempDir work, disk, snapshot;
    const QString cli = QStringLiteral(VEXELTO_CLI_PATH);
    const QStringList args{"--mount", "--propagation", "private", "sh", "-c", kExfatScript, "sh",
                           work.file("exfat.img"), disk.path(), snapshot.path(),
                           "sh", "-c", "\"$0\" -q \"$1\" \"$2\" && \"$0\" --newer \"$1\" \"$2\"",
                           cli, src.path(), disk.path()};
    const Outcome r = RunProgram(QStandardPaths::findExecutable("unshare"), args,
                                 {{"PATH", qEnvironmentVariable("PATH") + ":/usr/sbin:/sbin"}});
    if (r.exitCode == 90)
        GTEST_SKIP() << "cannot mount an exFAT file system here: " << r.err.trimmed().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1 already up to date")) << r.out.toStdString();
    EXPECT_EQ(Bmps(snapshot.path()), QStringList{"a.bmp"});
}

QMap<QString, QByteArray> Contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : Bmps(folder)) {
        QFile file(folder + "/" + name);
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// For splitting the work with other tools: the same bytes as a folder run,
// from a list in a file, or NUL-separated on standard input.
TEST_F(Cli, FilesFromAListGiveTheSameBytesAsAFolderRun)
{
    for (int i = 0; i < 4; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i, i % 2 == 0));
    const QStringList options{"-q", "-d", "8", "-b", "#102030"};
    Outcome r = RunCli(options + QStringList{src.path(), out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QMap<QString, QByteArray> fromFolder = Contents(out.path());
    ASSERT_EQ(fromFolder.size(), 4);

    TempDir lists, byLines, byNul;
    const QString list = lists.write("list.txt", (src.file("f0.png") + "\n" + src.file("f1.png") + "\n\n" +
                                                  src.file("./f2.png") + "\n" + src.file("f3.png")).toUtf8());
    r = RunCli(options + QStringList{"--files-from", list, byLines.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Contents(byLines.path()), fromFolder);

    QByteArray nulList;
    for (int i = 3; i >= 0; --i)
        nulList += src.file(QStringLiteral("f%1.png").arg(i)).toUtf8() + '\0';
    r = RunCli(options + QStringList{"-0", "--files-from", "-", byNul.path()}, {}, {}, nulList);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Contents(byNul.path()), fromFolder);
}

TEST_F(Cli, FilesFromAListGoToTheirOwnSubDirAndKeepTheirBytes)
{
    src.write("one/a.png", TestPng(1));
    src.write("two/b.png", TestPng(2));
    const QByteArray latin1Name = src.file("two/").toUtf8() + "caf\xE9.png";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray png = TestPng(3);
    ASSERT_EQ(::write(fd, png.constData(), std::size_t(png.size())), png.size());
    ::close(fd);
    const QByteArray list = src.file("one/a.png").toUtf8() + "\n" + src.file("two/b.png").toUtf8() + "\n" + latin1Name;

    const Outcome r = RunCli({"-y", "--files-from", "-", out.file("%SubDir%")}, {}, {}, list);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Bmps(out.file("one")), QStringList{"a.bmp"});
    EXPECT_TRUE(QFileInfo(out.file("two/b.bmp")).isFile());
    EXPECT_EQ(::access((out.file("two/").toUtf8() + "caf\xE9.bmp").constData(), F_OK), 0);
    EXPECT_TRUE(r.out.contains(src.file(QStringLiteral("two/caf\\xe9.png")))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("3 images converted!\n")) << r.out.toStdString();
}

// A tree: a dry run says what the run would write and why, and writes
// nothing; the run mirrors the tree and names the link it did not follow;
// --newer then converts only what changed, and the summary counts the rest.
TEST_F(Cli, RecursiveNewerAndDryRunTellWhatTheyDo)
{
    src.write("y.png", TestPng(1));
    src.write("a/x.png", TestPng(2));
    TempDir elsewhere;
    elsewhere.write("e.png", TestPng(3));
    ASSERT_EQ(::symlink(elsewhere.path().toLocal8Bit().constData(), src.file("link").toLocal8Bit().constData()), 0);
    const QString target = out.file("new");
    const QString linkNote = "vexelto-cli: " + src.file("link") + ": not searched: a link to a folder, not followed\n";

    Outcome r = RunCli({"-n", "-r", src.path(), target});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Would convert: " + src.file("y.png") + " -> " + target + "/y.bmp (no BMP file yet)\n"
                     "Would convert: " + src.file("a/x.png") + " -> " + target + "/a/x.bmp (no BMP file yet)\n"
                     "2 images would be converted.\n");
    EXPECT_EQ(r.err, linkNote);
    EXPECT_FALSE(QFileInfo::exists(target));

    r = RunCli({"-r", "-y", src.path(), target});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("2 images converted!\n")) << r.out.toStdString();
    EXPECT_EQ(r.err, linkNote);
    EXPECT_EQ(Bmps(target), QStringList{"y.bmp"});
    EXPECT_EQ(Bmps(target + "/a"), QStringList{"x.bmp"});
    EXPECT_FALSE(QFileInfo::exists(target + "/link"));

    r = RunCli({"-r", "--newer", src.path(), target});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "0 images converted, 2 already up to date!\n");
    // --files-from with --newer: each listed file by its own BMP file.
    r = RunCli({"--newer", "--files-from", "-", target}, {}, {}, src.file("y.png").toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "0 images converted, 1 already up to date!\n");

    // Changed after its BMP file was written (a time in the future: later than any write of this test).
    const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.file("a/x.png").toLocal8Bit().constData(), later, 0), 0);
    out.write("new/y.bmp", "replaced by hand, and newer than y.png");
    // A written file is a new file (renamed into place): its inode tells.
    const auto inode = [&](const QString& path) {
        struct stat info {};
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_ino : 0;
    };
    const ino_t before = inode(target + "/a/x.bmp");
    r = RunCli({"--dry-run", "-r", "--newer", src.path(), target});
    EXPECT_EQ(r.out, "Would convert: " + src.file("a/x.png") + " -> " + target + "/a/x.bmp (the BMP file is older)\n"
                     "1 images would be converted, 1 already up to date.\n");
    EXPECT_EQ(inode(target + "/a/x.bmp"), before);
    r = RunCli({"-n", "-r", src.path(), target});
    EXPECT_TRUE(r.out.contains("a/x.bmp (the BMP file is replaced)\n")) << r.out.toStdString();

    r = RunCli({"--lang", "de", "-r", "--newer", src.path(), target});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("1 Bilder konvertiert, 1 bereits aktuell!\n")) << r.out.toStdString();
    EXPECT_EQ(r.err, "vexelto-cli: " + src.file("link") + ": nicht durchsucht: eine Verknüpfung zu einem Ordner, "
                     "ihr wird nicht gefolgt\n");
    EXPECT_NE(inode(target + "/a/x.bmp"), before);
    EXPECT_EQ(ReadFileBytes(target + "/y.bmp"), "replaced by hand, and newer than y.png");

    // A dry run foresees a refusal, and fails as the run would.
    src.write("a/x.PNG", TestPng(4));
    r = RunCli({"-n", "-r", "-q", src.path(), target});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(src.file("a/x.png") + ": skipped: ")) << r.err.toStdString();
}

// A folder of the tree that cannot be read fails the run (exit status 1)
// with its reason; the rest of the tree is converted.
TEST_F(Cli, FolderOfTheTreeThatCannotBeReadFailsTheRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user (root reads every folder)";
    src.write("a.png", TestPng(1));
    src.write("closed/b.png", TestPng(2));
    for (const QString& folder : {src.path(), out.path()})
        ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(::chmod(src.file("closed").toLocal8Bit().constData(), 0), 0);
    const ProgramForNobody program = programForNobody();
    if (program.path.isEmpty())
        GTEST_SKIP() << program.unusable.toStdString();
    const Outcome r = RunProgram(program.path, {"-r", "-q", src.path(), out.path()}, {}, [] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
    });
    ::chmod(src.file("closed").toLocal8Bit().constData(), 0755);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vexelto-cli: " + src.file("closed") + ": not searched: cannot read the folder: Permission denied\n");
    EXPECT_EQ(Bmps(out.path()), QStringList{"a.bmp"});
}

// With room for one image at a time, every file waits for the one before it
// to give its memory back: a run that forgot to would wait for ever (and the
// test's time limit would end it).
TEST_F(Cli, MemoryForJustOneImageStillConvertsEveryFile)
{
    for (int i = 0; i < 6; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i));
    const std::uint64_t oneImage = vexelto::imaging::ConversionPeakBytes(5, 4, vexelto::imaging::PixelFormat::pf24bit);
    const Outcome r = RunCli({"-q", "-j", "4", "--max-memory", QString::number(oneImage + 1), src.path(), out.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Bmps(out.path()).size(), 6);
}

TEST_F(Cli, MissingTargetNeedsYesWithoutATerminal)
{
    src.write("a.png", TestPng(1));
    const QString target = out.file("made/") + QFileInfo(src.path()).fileName();
    Outcome r = RunCli({src.path(), out.file("made/%SubDir%")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(target) && r.err.contains("--yes")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out.file("made")));

    r = RunCli({"--yes", src.path(), out.file("made/%SubDir%")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Bmps(target), QStringList{"a.bmp"});
}

TEST_F(Cli, TargetThatCannotBeMadeExitsOneWithTheReason)
{
    src.write("a.png", TestPng(1));
    out.write("file", "in the way");
    const struct {
        QString target;
        const char* reason;
    } cases[] = {
        {out.file("file/sub"), "Not a directory"},
        {out.file(QString(300, u'n')), "File name too long"},
    };
    for (const auto& c : cases) {
        const Outcome r = RunCli({"-y", src.path(), c.target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "vexelto-cli: cannot create the BMP folder " + c.target + ": " + c.reason + "\n");
    }
}

// A folder the user may not read is not a folder without images: the run
// and the dry run say why, in the user's language, and fail.
TEST_F(Cli, AFolderTheUserMayNotReadFailsTheRunWithTheReason)
{
    src.write("locked/a.png", TestPng(1));
    const QString locked = src.file("locked");
    ProgramForNobody program{QStringLiteral(VEXELTO_CLI_PATH), {}};
    std::function<void()> asNobody;
    if (::geteuid() == 0) {
        for (const QString& folder : {src.path(), out.path()})
            ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
        program = programForNobody();
        if (program.path.isEmpty())
            GTEST_SKIP() << program.unusable.toStdString();
        asNobody = [] {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(100);
        };
    }
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0), 0);
    const struct {
        QStringList args;
        QString said;
    } cases[] = {
        {{locked, out.path()}, locked + ": cannot read the folder: Permission denied"},
        {{"-n", locked, out.path()}, locked + ": cannot read the folder: Permission denied"},
        {{"--lang", "de", locked, out.path()}, locked + ": Ordner kann nicht gelesen werden: Keine Berechtigung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = RunProgram(program.path, c.args, {}, asNobody);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "vexelto-cli: " + c.said + "\n");
        EXPECT_EQ(r.out, "");
    }
    ::chmod(locked.toLocal8Bit().constData(), 0755);
}

TEST_F(Cli, BadUsageExitsTwoWithAPointerToHelp)
{
    const QList<QStringList> cases{
        {}, {"-d", "12", src.path()}, {"--nope", src.path()}, {src.path(), out.path(), "extra"},
        {"-d", "8", "--alpha", "keep", src.path()},
        {"-j", "0", src.path()}, {out.file("missing")}, {"--files-from", out.file("missing.txt"), out.path()},
    };
    for (const QStringList& args : cases) {
        const Outcome r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("--help")) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, HelpAndVersion)
{
    Outcome r = RunCli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: vexelto-cli [options] PNG_FOLDER [BMP_FOLDER]"));
    r = RunCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("vexelto-cli ")) << r.out.toStdString();
}

// ---- Names as they are, and output a script can trust ----

// A PNG file whose image data chunk fails its CRC.
QByteArray DamagedPng()
{
    QByteArray png = TestPng(7);
    const qsizetype type = png.indexOf("IDAT");
    const auto length = qFromBigEndian<quint32>(png.constData() + type - 4);
    png[type + 4 + qsizetype(length)] = char(png[type + 4 + qsizetype(length)] ^ 0xFF);
    return png;
}

// A path of the file system's bytes (the test's folders are UTF-8).
std::string Native(const TempDir& dir, const std::string& relative)
{
    return dir.path().toStdString() + "/" + relative;
}

void WriteNativeFile(const std::string& path, const QByteArray& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file);
    std::fclose(file);
}

bool NativeFileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// Run by sh: decodes each argument after the program's path (printf escapes)
// and runs the program with the bytes. The "x" keeps final line breaks.
const char* const kDecodingScript = R"(
program=$1
shift
for argument do
  decoded=$(printf '%bx' "$argument")
  set -- "$@" "${decoded%x}"
  shift
done
exec "$program" "$@"
)";

// Runs the program with arguments of any bytes: QProcess hands over text,
// which cannot hold bytes that are not UTF-8.
Outcome RunCliWithBytes(const std::vector<std::string>& args)
{
    QStringList escaped{"-c", kDecodingScript, "sh", QStringLiteral(VEXELTO_CLI_PATH)};
    for (const std::string& arg : args) {
        QString text;
        for (const char byte : arg) {
            const auto value = static_cast<unsigned char>(byte);
            const bool plain = value >= 0x20 && value < 0x7F && value != '\\';
            text += plain ? QString(QChar(value)) : QStringLiteral("\\0%1").arg(value, 3, 8, QLatin1Char('0'));
        }
        escaped << text;
    }
    return RunProgram(QStringLiteral("/bin/sh"), escaped);
}

// Standard output of -0: its fields, each of which ended with a NUL byte.
std::vector<std::string> Fields(const QByteArray& out)
{
    std::vector<std::string> fields;
    for (const QByteArray& field : out.split('\0'))
        fields.push_back(field.toStdString());
    if (fields.back().empty())
        fields.pop_back(); // after the last NUL
    else
        fields.back() += "<no NUL at the end>";
    return fields;
}

std::vector<std::string> RunSummary(int converted, int upToDate, int skipped, int failed, int notReached)
{
    const auto count = [](const char* key, int n) { return key + ("=" + std::to_string(n)); };
    return {"summary", count("converted", converted), count("up-to-date", upToDate), count("skipped", skipped),
            count("failed", failed), count("not-reached", notReached)};
}

template <typename... Parts>
std::vector<std::string> Joined(const Parts&... parts)
{
    std::vector<std::string> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

// Names that could act on a terminal, or that are not UTF-8, and how every
// line for people shows them.
const struct {
    std::string name;
    const char* shown;
} kHostileNames[] = {
    {"osc\x1b]0;owned\x07", "osc\\033]0;owned\\007"},
    {"csi\x1b[2J", "csi\\033[2J"},
    {"new\nline", "new\\nline"},
    {"carriage\rreturn", "carriage\\rreturn"},
    {"caf\xff", "caf\\xff"},
};

// In a PNG name, below a PNG folder that is not UTF-8 either, and in a
// --files-from line: each BMP file has exactly the name's bytes, each line
// for people shows the name escaped, and -0 gives the bytes themselves.
TEST_F(Cli, HostileNamesOfImagesAreWrittenExactlyAndPrintedEscaped)
{
    const std::string folder = Native(src, "pics\xff\x1b[1m");
    const QString shownFolder = src.file("pics\\xff\\033[1m");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    QByteArray lineList, nulList;
    QStringList converting;
    for (const auto& n : kHostileNames) {
        const std::string png = folder + "/" + n.name + ".png";
        WriteNativeFile(png, TestPng(1));
        nulList += QByteArray::fromStdString(png) + '\0';
        converting << "Converting: " + shownFolder + "/" + n.shown + ".png";
        if (n.name.find('\n') == std::string::npos)
            lineList += QByteArray::fromStdString(png) + '\n';
    }
    // The files of a folder come sorted as shown, which is not the point here.
    const auto sortedLines = [](const QString& text) {
        QStringList lines = text.split(u'\n');
        lines.sort();
        return lines;
    };
    QStringList expected = converting + QStringList{"5 images converted!", ""};
    expected.sort();

    Outcome r = RunCliWithBytes({folder, out.path().toStdString()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(sortedLines(r.out), expected);
    EXPECT_EQ(r.err, "");
    for (const auto& n : kHostileNames)
        EXPECT_TRUE(NativeFileExists(Native(out, n.name + ".bmp"))) << n.shown;

    // A name with a line break cannot be a line of a list: -0 lists it.
    const TempDir fromLines, fromNuls;
    r = RunCli({"--files-from", "-", fromLines.path()}, {}, {}, lineList);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList listed = converting;
    listed.removeAt(2); // new\nline
    EXPECT_EQ(r.out, listed.join(u'\n') + "\n4 images converted!\n");
    EXPECT_TRUE(NativeFileExists(Native(fromLines, "carriage\rreturn.bmp")));

    r = RunCli({"-0", "--files-from", "-", fromNuls.path()}, {}, {}, nulList);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::vector<std::string> records;
    for (const auto& n : kHostileNames)
        records.insert(records.end(), {"converted", folder + "/" + n.name + ".png", Native(fromNuls, n.name + ".bmp")});
    EXPECT_EQ(Fields(r.outBytes), Joined(records, RunSummary(5, 0, 0, 0, 0)));
}

// A BMP folder is that very folder, whatever its name holds: "out\xe4" and
// "out\xf6" stay two folders, and messages name it escaped.
TEST_F(Cli, HostileBmpFolderNamesAreUsedExactlyAndPrintedEscaped)
{
    src.write("a.png", TestPng(1));
    for (const auto& n : kHostileNames) {
        SCOPED_TRACE(n.shown);
        const std::string target = Native(out, n.name);
        Outcome r = RunCliWithBytes({src.path().toStdString(), target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "vexelto-cli: BMP folder does not exist: " + out.file(n.shown) + " (use --yes to create it)\n");

        r = RunCliWithBytes({"-0", "-y", src.path().toStdString(), target});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Fields(r.outBytes), Joined(std::vector<std::string>{"converted", Native(src, "a.png"), target + "/a.bmp"},
                                             RunSummary(1, 0, 0, 0, 0)));
        EXPECT_TRUE(NativeFileExists(target + "/a.bmp"));
    }
    EXPECT_FALSE(NativeFileExists(Native(out, "caf\xEF\xBF\xBD"))); // not the name as text shows it
}

// {good, empty, damaged, good}: a line for each file once it is written,
// the others on standard error, the four outcomes counted, and a run that
// stops says so; -0 gives the same as records whose keys do not follow LANG.
TEST_F(Cli, OutputTellsWhatHappenedToEachFileAndWhereTheRunStopped)
{
    src.write("1good.png", TestPng(1));
    src.write("2empty.png", "");
    src.write("3damaged.png", DamagedPng());
    src.write("4good.png", TestPng(4));
    const auto path = [&](const char* name) { return src.file(name); };
    const QString problems = "vexelto-cli: " + path("2empty.png") + ": skipped: the file holds no image\n"
                             "vexelto-cli: " + path("3damaged.png") + ": CRC mismatch\n";
    const QString stopped = "vexelto-cli: stopped at the first failure: 1 more images were not converted "
                            "(--keep-going goes on after a failure)\n";
    const struct {
        bool keepGoing;
        QString out;
        QString err;
        QStringList bmps;
    } cases[] = {
        {false, "Converting: " + path("1good.png") + "\n1 images converted, 0 already up to date, 1 skipped, 1 failed.\n",
         problems + stopped, {"1good.bmp"}},
        {true, "Converting: " + path("1good.png") + "\nConverting: " + path("4good.png") +
                   "\n2 images converted, 0 already up to date, 1 skipped, 1 failed.\n",
         problems, {"1good.bmp", "4good.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keepGoing ? "--keep-going" : "without --keep-going");
        const TempDir forPeople, forScripts;
        const QStringList options = c.keepGoing ? QStringList{"--keep-going"} : QStringList{};
        Outcome r = RunCli(options + QStringList{src.path(), forPeople.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Bmps(forPeople.path()), c.bmps);

        r = RunCli(options + QStringList{"-0", src.path(), forScripts.path()}, {{"LANG", "de_DE.UTF-8"}});
        EXPECT_EQ(r.exitCode, 1);
        const auto native = [](const QString& p) { return p.toStdString(); };
        std::vector<std::string> records{"converted", native(path("1good.png")), native(forScripts.file("1good.bmp")),
                                         "skipped", native(path("2empty.png")), "failed", native(path("3damaged.png"))};
        if (c.keepGoing)
            records.insert(records.end(), {"converted", native(path("4good.png")), native(forScripts.file("4good.bmp"))});
        EXPECT_EQ(Fields(r.outBytes), Joined(records, RunSummary(int(c.bmps.size()), 0, 1, 1, c.keepGoing ? 0 : 1)));
        EXPECT_TRUE(r.err.contains("übersprungen")) << r.err.toStdString(); // standard error stays for people
    }
}

// --files-from: a listed file that is not there fails the run; a list written
// on Windows works; a stray CR is a byte of the name, shown escaped.
TEST_F(Cli, FilesFromFailsForAMissingFileAndReadsWindowsLineEnds)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    const QByteArray a = src.file("a.png").toUtf8(), b = src.file("b.png").toUtf8();
    const QString missing = src.file("missing.png");
    const QByteArray list = missing.toUtf8() + "\n" + a + "\n";
    Outcome r = RunCli({"--files-from", "-", out.path()}, {}, {}, list);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "0 images converted, 0 already up to date, 0 skipped, 1 failed.\n");
    EXPECT_EQ(r.err, "vexelto-cli: " + missing + ": not found\nvexelto-cli: stopped at the first failure: 1 more "
                     "images were not converted (--keep-going goes on after a failure)\n");
    EXPECT_TRUE(Bmps(out.path()).isEmpty());

    r = RunCli({"--keep-going", "--files-from", "-", out.path()}, {}, {}, list);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Converting: " + src.file("a.png") + "\n1 images converted, 0 already up to date, 0 skipped, 1 failed.\n");
    EXPECT_EQ(Bmps(out.path()), QStringList{"a.bmp"});

    const TempDir fromWindows;
    r = RunCli({"--files-from", "-", fromWindows.path()}, {}, {}, a + "\r\n" + b + "\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Bmps(fromWindows.path()), (QStringList{"a.bmp", "b.bmp"}));

    r = RunCli({"--keep-going", "--files-from", "-", fromWindows.path()}, {}, {}, a + "\r\n" + b + "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vexelto-cli: " + src.file("a.png") + "\\r: not found\n");
}

// Ctrl-C: standard output names exactly the files written, and standard
// error how many were not converted.
TEST_F(Cli, InterruptedRunNamesOnlyTheFilesWritten)
{
    constexpr int total = 1000;
    for (int i = 0; i < total; ++i)
        src.write(QStringLiteral("f%1.png").arg(i, 4, 10, QLatin1Char('0')), TestPng(i));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C");
    env.remove("LC_ALL");
    env.remove("LANGUAGE");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VEXELTO_CLI_PATH), {"-j", "1", src.path(), out.path()});
    // Once the first file is written, as a user would press Ctrl-C.
    QByteArray output;
    while (!output.contains('\n') && process.waitForReadyRead(60000))
        output += process.readAllStandardOutput();
    ASSERT_TRUE(output.contains('\n')) << "no file was written";
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    output += process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const qsizetype written = Bmps(out.path()).size();
    EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(output).split(u'\n').filter(QStringLiteral("Converting: ")).size(), written);
    EXPECT_EQ(err, QStringLiteral("vexelto-cli: interrupted: %1 images were not converted\n").arg(total - written));
}

} // namespace
