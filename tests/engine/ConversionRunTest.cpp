#include "engine/ConversionRun.h"

#include "engine/ImageFileSteps.h"
#include "engine/PngFile.h"
#include "engine/RunTexts.h"
#include "localization/Translation.h"
#include "platform/FileFaults.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/SystemErrors.h"
#include "RunFixtures.h"
#include "support/PathUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <tuple>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace vexelto;

namespace {

// Everything the run told its caller, in order.
struct RunLog {
    QStringList log, reasons, messages;
    RunCounts counts;
    bool onThread = true;
};

void Record(ConversionRun& run, RunLog& rec)
{
    QObject::connect(&run, &ConversionRun::started, [&rec](int n) { rec.log << QStringLiteral("started %1").arg(n); });
    QObject::connect(&run, &ConversionRun::converting, [&rec](int i, const QString& path) {
        rec.log << QStringLiteral("converting %1 %2").arg(i).arg(QFileInfo(path).fileName());
        rec.onThread &= QThread::currentThread() == qApp->thread();
    });
    QObject::connect(&run, &ConversionRun::converted, [&rec](int i, const QString& output) {
        rec.log << QStringLiteral("converted %1 %2").arg(i).arg(QFileInfo(output).fileName());
    });
    QObject::connect(&run, &ConversionRun::skipped, [&rec](int i, const QString& reason) {
        rec.log << QStringLiteral("skipped %1").arg(i);
        rec.reasons << reason;
    });
    QObject::connect(&run, &ConversionRun::failed, [&rec](int i, const QString& message) {
        rec.log << QStringLiteral("failed %1").arg(i);
        rec.messages << message;
    });
    QObject::connect(&run, &ConversionRun::finished, [&rec](const RunCounts& c) {
        rec.log << QStringLiteral("finished");
        rec.counts = c;
    });
}

class Run : public testing::Test {
protected:
    Run()
    {
        settings.pngFolder = src.path().toStdString();
        settings.bmpFolder = out.path().toStdString();
        settings.maskList = "*.png";
    }

    RunLog runToEnd()
    {
        RunLog rec;
        ConversionRun run(settings);
        run.setConfirmCreate([](const QString&, const QString&) { return true; });
        EXPECT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
        Record(run, rec);
        const RunCounts counts = run.exec();
        EXPECT_EQ(counts.written, rec.counts.written);
        return rec;
    }
    QStringList writtenBmps() const
    {
        return QDir(out.path()).entryList({"*.bmp"}, QDir::Files, QDir::Name);
    }

    TempDir src, out;
    RunSettings settings;
};

TEST_F(Run, OneFileAndManyFilesReportAndCountWhatWasWritten)
{
    src.write("a.png", TestPng(1));
    RunLog rec = runToEnd();
    RunCounts counts = rec.counts;
    EXPECT_EQ(rec.log, (QStringList{"started 1", "converting 0 a.png", "converted 0 a.bmp", "finished"}));
    EXPECT_EQ(FinishedText(counts), "Converted:");

    src.write("B.png", TestPng(2));
    src.write("c.png", TestPng(3));
    rec = runToEnd();
    counts = rec.counts;
    EXPECT_EQ(rec.log, (QStringList{"started 3", "converting 0 a.png", "converted 0 a.bmp", "converting 1 B.png",
                                     "converted 1 B.bmp", "converting 2 c.png", "converted 2 c.bmp", "finished"}));
    EXPECT_EQ(counts.written, 3);
    EXPECT_EQ(FinishedText(counts), "3 images converted!");
    EXPECT_EQ(writtenBmps(), (QStringList{"B.bmp", "a.bmp", "c.bmp"}));
    const QImage bmp(out.file("a.bmp"));
    EXPECT_EQ(bmp.size(), QSize(23, 17));
}

TEST_F(Run, DuplicateMasksConvertAndCountEveryFileTwice)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    settings.maskList = "*.png;*.png";
    const RunCounts counts = runToEnd().counts;
    EXPECT_EQ(counts.listed, 4);
    EXPECT_EQ(counts.written, 4);
    EXPECT_EQ(FinishedText(counts), "4 images converted!");
}

#ifndef _WIN32 // a.PNG and a.png: a Windows folder holds one of them (platform tests: one target)
// Two different sources with one output name: the first one listed writes it;
// every later one is refused before any work, at its turn, and not counted.
// The same source listed twice is converted twice.
TEST_F(Run, DifferentSourcesWithOneOutputNameAreRefusedAfterTheFirst)
{
    src.write("a.PNG", TestPng(1));
    src.write("a.png", TestPng(2));
    src.write("b.png", TestPng(3));
    src.write("sub/b.png", TestPng(4));
    settings.maskList = "*.png;sub/*.png;A.png"; // the last mask lists a.PNG and a.png again
    const RunLog rec = runToEnd();
    EXPECT_EQ(rec.log, (QStringList{"started 6", "converting 0 a.PNG", "converted 0 a.bmp", "converting 1 a.png",
                                    "skipped 1", "converting 2 b.png", "converted 2 b.bmp", "converting 3 b.png",
                                    "skipped 3", "converting 4 a.PNG", "converted 4 a.bmp", "converting 5 a.png",
                                    "skipped 5", "finished"}));
    EXPECT_EQ(rec.counts.written, 3);
    EXPECT_EQ(rec.counts.refused, 3);
    EXPECT_EQ(rec.counts.skipped, 0);
    ASSERT_EQ(rec.reasons.size(), 3);
    for (const char* name : {"a.PNG", "b.png"})
        EXPECT_TRUE(rec.reasons.join('\n').contains(src.file(name))) << rec.reasons.join('\n').toStdString();
    EXPECT_TRUE(rec.reasons[0].contains(out.file("a.bmp"))) << rec.reasons[0].toStdString();
    PngFile converted(src.file("a.PNG").toStdString());
    const std::vector<std::uint8_t> first = imaging::ConvertPngToBmp(converted, settings.options);
    EXPECT_EQ(ReadFileBytes(out.file("a.bmp")), QByteArray(reinterpret_cast<const char*>(first.data()), qsizetype(first.size())));
    EXPECT_EQ(FinishedText(rec.counts), "3 images converted!");
}
#endif

#ifndef _WIN32 // symbolic links need a privilege on Windows
// A source of the run is never written over, whichever name or link reaches it.
TEST_F(Run, OutputThatIsASourceOfTheRunIsRefused)
{
    const QByteArray png = TestPng(1);
    src.write("pic.bmp", png); // a PNG under a BMP name, converted into its own folder
    src.write("b.png", TestPng(2));
    src.write("c.png", TestPng(3));
    settings.maskList = "pic.bmp;b.png;c.png";
    ASSERT_EQ(::symlink(src.file("b.png").toLocal8Bit().constData(), out.file("b.bmp").toLocal8Bit().constData()), 0);
    settings.bmpFolder = src.path().toStdString();
    ASSERT_EQ(::symlink(src.file("pic.bmp").toLocal8Bit().constData(), src.file("c.bmp").toLocal8Bit().constData()), 0);
    RunLog rec = runToEnd();
    EXPECT_EQ(rec.counts.refused, 2); // pic.bmp itself, and c.bmp, a link to it
    EXPECT_EQ(rec.counts.written, 1);
    EXPECT_EQ(ReadFileBytes(src.file("pic.bmp")), png);
    ASSERT_EQ(rec.reasons.size(), 2);
    EXPECT_TRUE(rec.reasons[1].contains(src.file("c.bmp")) && rec.reasons[1].contains(src.file("pic.bmp")))
        << rec.reasons[1].toStdString();

    settings.bmpFolder = out.path().toStdString(); // out/b.bmp links to the source b.png
    settings.maskList = "b.png";
    rec = runToEnd();
    EXPECT_EQ(rec.counts.refused, 1);
    EXPECT_EQ(ReadFileBytes(src.file("b.png")), TestPng(2));
}
#endif

TEST_F(Run, OverwritesAnExistingBmp)
{
    src.write("a.png", TestPng(1));
    out.write("a.bmp", "old contents");
    EXPECT_EQ(runToEnd().counts.written, 1);
    EXPECT_EQ(QImage(out.file("a.bmp")).size(), QSize(23, 17));
}

TEST_F(Run, FirstErrorStopsTheRunAndNothingAfterItIsWritten)
{
    for (int i = 0; i < 8; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i));
    src.write("f3.png", "this is not a PNG file");
    settings.jobs = 4;
    const RunLog rec = runToEnd();
    const RunCounts counts = rec.counts;
    EXPECT_EQ(writtenBmps(), (QStringList{"f0.bmp", "f1.bmp", "f2.bmp"}));
    EXPECT_EQ(counts.written, 3);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_TRUE(counts.stoppedOnError);
    EXPECT_EQ(rec.log.mid(rec.log.size() - 3), (QStringList{"converting 3 f3.png", "failed 3", "finished"}));
    ASSERT_EQ(rec.messages.size(), 1);
    EXPECT_TRUE(rec.messages[0].contains("f3.png")) << rec.messages[0].toStdString();
}

TEST_F(Run, KeepGoingReportsTheBadFileAndConvertsTheRest)
{
    for (int i = 0; i < 4; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i));
    src.write("f1.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + "truncated");
    settings.keepGoing = true;
    const RunCounts counts = runToEnd().counts;
    EXPECT_EQ(writtenBmps(), (QStringList{"f0.bmp", "f2.bmp", "f3.bmp"}));
    EXPECT_EQ(counts.failed, 1);
    EXPECT_FALSE(counts.stoppedOnError);
}

TEST_F(Run, EmptyOrVanishedFilesAreSkippedNotWrittenAndNotCounted)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", "");
    src.write("c.png", TestPng(2));
    ConversionRun run(settings);
    ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
    ASSERT_TRUE(QFile::remove(src.file("c.png"))); // gone after the list was made
    RunLog rec;
    Record(run, rec);
    const RunCounts counts = run.exec();
    EXPECT_EQ(rec.log, (QStringList{"started 3", "converting 0 a.png", "converted 0 a.bmp", "converting 1 b.png",
                                    "skipped 1", "converting 2 c.png", "skipped 2", "finished"}));
    EXPECT_EQ(rec.reasons, (QStringList{SkipReasonText(SkipReason::NoImage), SkipReasonText(SkipReason::Vanished)}));
    EXPECT_EQ(writtenBmps(), QStringList{"a.bmp"});
    EXPECT_EQ(counts.written, 1);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(FinishedText(counts), "1 images converted!");
}

#ifndef _WIN32 // FIFOs are Linux's; device names are the Windows counterpart (platform tests)
// Reading a FIFO would wait for a writer for ever; a device may never end.
TEST_F(Run, FifosAndLinksToThemAreSkippedAsNotRegularFiles)
{
    src.write("a.png", TestPng(1));
    ASSERT_EQ(::mkfifo(src.file("b.png").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::symlink("b.png", src.file("c.png").toLocal8Bit().constData()), 0);
    src.write("d.png", TestPng(2));
    const RunLog rec = runToEnd();
    EXPECT_EQ(rec.log, (QStringList{"started 4", "converting 0 a.png", "converted 0 a.bmp", "converting 1 b.png",
                                    "skipped 1", "converting 2 c.png", "skipped 2", "converting 3 d.png",
                                    "converted 3 d.bmp", "finished"}));
    EXPECT_EQ(rec.reasons, (QStringList{"not a regular file", "not a regular file"}));
    EXPECT_EQ(rec.counts.skipped, 2);
    EXPECT_EQ(writtenBmps(), (QStringList{"a.bmp", "d.bmp"}));
}
#endif

#ifndef _WIN32 // Windows names are UTF-16, never bytes outside UTF-8
// Linux names are bytes: one that is not valid UTF-8 is converted under its
// own bytes and shown with replacement characters.
TEST_F(Run, NamesThatAreNotUtf8AreConvertedUnderTheirOwnBytes)
{
    WriteNative(src, "caf\xE9.png", TestPng(1));
    src.write("plain.png", TestPng(1));
    ConversionRun run(settings);
    ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
    EXPECT_EQ(run.files(), (QStringList{src.file(QStringLiteral("caf\uFFFD.png")), src.file("plain.png")}));
    const RunCounts counts = run.exec();
    EXPECT_EQ(counts.written, 2);
    const QByteArray bmp = ReadNative(out.path().toStdString() + "/caf\xE9.bmp");
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(bmp, ReadFileBytes(out.file("plain.bmp"))); // the same picture, so the right file was read
}
#endif

TEST_F(Run, FailedWriteIsReportedAndLeavesNoPartialFile)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    // A folder in the way of b.bmp makes the write fail even for root.
    out.write("b.bmp/old.bmp", "old contents");
    const RunLog rec = runToEnd();
    EXPECT_EQ(rec.counts.written, 1);
    EXPECT_EQ(rec.counts.failed, 1);
    ASSERT_EQ(rec.messages.size(), 1);
    EXPECT_TRUE(rec.messages[0].contains("b.bmp")) << rec.messages[0].toStdString();
    EXPECT_EQ(ReadFileBytes(out.file("b.bmp/old.bmp")), "old contents");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bmp"});
}

// A disk that fills up, fails, runs out of quota or turns read-only while
// the run writes b.bmp: the run stops there (a.bmp stays written, c and d are
// not), or with keepGoing reports it and writes the rest. The old b.bmp stays
// byte for byte, no temporary file is left, and the message names the file
// and the reason.
TEST_F(Run, WriteFaultStopsTheRunAtItsFileOrIsPassedWithKeepGoing)
{
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        src.write(name, TestPng(name[0]));
    // The reasons in the program's own words, the same on every system
    // (the C library of Windows has no text for EDQUOT).
    const std::tuple<FileStep, int, QString> faults[] = {{FileStep::Write, ENOSPC, "No space left on device"},
                                                         {FileStep::Sync, EIO, "Input/output error"},
                                                         {FileStep::Rename, EDQUOT, "Disk quota exceeded"},
                                                         {FileStep::Write, EROFS, "Read-only file system"}};
    for (const bool keepGoing : {false, true}) {
        for (const auto& [step, error, reason] : faults) {
            SCOPED_TRACE((keepGoing ? "keep going, " : "") + reason.toStdString());
            TempDir target;
            target.write("b.bmp", "old contents");
            settings.bmpFolder = target.path().toStdString();
            settings.keepGoing = keepGoing;
            RunLog rec;
            {
                const ScopedFileFault fault(step, 1, error, "/b.bmp");
                rec = runToEnd();
            }
            const QStringList written = keepGoing ? QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}
                                                  : QStringList{"a.bmp", "b.bmp"};
            EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
            EXPECT_EQ(ReadFileBytes(target.file("b.bmp")), "old contents");
            EXPECT_EQ(rec.counts.written, keepGoing ? 3 : 1);
            EXPECT_EQ(rec.counts.failed, 1);
            EXPECT_EQ(rec.counts.stoppedOnError, !keepGoing);
            EXPECT_TRUE(rec.log.contains("failed 1"));
            EXPECT_EQ(rec.messages, QStringList{target.file("b.bmp") + ": cannot write file: " + reason});
        }
    }
}

#ifndef _WIN32 // file modes and FIFOs; the Windows cases are in the platform tests
// A file that appears at a BMP name while the run waits for the disk is
// judged like one found there: one marked read-only is kept, and so is what
// is not a regular file. The run names the file and why, and goes on with
// keepGoing.
TEST_F(Run, AFileThatAppearsAtATargetMeanwhileIsJudgedLikeOneFoundThere)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        src.write(name, TestPng(name[0]));
    settings.keepGoing = true;
    const struct {
        const char* what;
        std::function<void(const std::string&)> appear;
        QString failure;
    } cases[] = {
        {"a file marked read-only",
         [](const std::string& path) {
             std::ofstream(path) << "theirs";
             ::chmod(path.c_str(), 0444);
         },
         ": cannot write file: Permission denied"},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
         ": not replaced: it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir target;
        settings.bmpFolder = target.path().toStdString();
        const std::string b = target.file("b.bmp").toStdString();
        struct stat appeared {};
        RunLog rec;
        {
            const ScopedFileFault race(FileStep::Sync, 1, [&] {
                c.appear(b);
                ::lstat(b.c_str(), &appeared);
            }, "/b.bmp");
            rec = runToEnd();
        }
        EXPECT_EQ(rec.messages, QStringList{target.file("b.bmp") + c.failure});
        EXPECT_EQ(rec.counts.written, 2);
        struct stat now {};
        ASSERT_EQ(::lstat(b.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, appeared.st_ino);
        EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                                QDir::Name),
                  (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
    }
}
#endif

#ifndef _WIN32 // a folder's rights come from its mode (Windows keeps no read-only folders)
TEST_F(Run, FailedWriteIntoAReadOnlyFolderKeepsTheOldBmp)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders, so the write cannot fail";
    src.write("a.png", TestPng(1));
    out.write("a.bmp", "old contents");
    QFile::setPermissions(out.path(), QFile::ReadOwner | QFile::ExeOwner);
    const RunCounts counts = runToEnd().counts;
    QFile::setPermissions(out.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(ReadFileBytes(out.file("a.bmp")), "old contents");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bmp"});
}
#endif

TEST_F(Run, OutputIsIdenticalWithOneAndFourJobs)
{
    for (int i = 0; i < 10; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i, 40 + i, 30));
    for (const auto format : {imaging::PixelFormat::pf8bit, imaging::PixelFormat::pf24bit, imaging::PixelFormat::pf32bit}) {
        settings.options.format = format;
        QList<QByteArray> results[2];
        for (const unsigned jobs : {1u, 4u}) {
            QDir(out.path()).removeRecursively();
            QDir().mkpath(out.path());
            settings.jobs = jobs;
            ASSERT_EQ(runToEnd().counts.written, 10);
            for (int i = 0; i < 10; ++i)
                results[jobs == 4].append(ReadFileBytes(out.file(QStringLiteral("f%1.bmp").arg(i))));
        }
        EXPECT_EQ(results[0], results[1]) << int(format);
        EXPECT_FALSE(results[0].front().isEmpty());
    }
}

TEST_F(Run, CancelStopsBetweenFiles)
{
    for (int i = 0; i < 5; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i));
    ConversionRun run(settings);
    ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
    QObject::connect(&run, &ConversionRun::converted, [&](int i) {
        if (i == 1)
            run.cancel();
    });
    const RunCounts counts = run.exec();
    EXPECT_TRUE(counts.cancelled);
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(writtenBmps(), (QStringList{"f0.bmp", "f1.bmp"}));
}

TEST_F(Run, StartDeliversEveryEventOnTheCallersThreadWithoutBlocking)
{
    for (int i = 0; i < 6; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i));
    ConversionRun run(settings);
    ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
    RunLog rec;
    Record(run, rec);
    QSignalSpy finished(&run, &ConversionRun::finished);
    run.start();
    EXPECT_TRUE(run.isRunning());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(run.isRunning());
    EXPECT_TRUE(rec.onThread);
    EXPECT_EQ(rec.log.size(), 1 + 6 * 2 + 1);
    EXPECT_EQ(rec.counts.written, 6);
    EXPECT_EQ(writtenBmps().size(), 6);
}

#ifndef _WIN32 // limits the threads of a forked child (fork and setrlimit are Linux's)
// Without a thread to convert on, the run ends with a failure report, not in
// std::terminate, whether it runs on the caller's thread or its own.
TEST_F(Run, NoThreadToConvertOnEndsTheRunWithAFailure)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    for (const bool async : {false, true}) {
        ConversionRun run(settings);
        ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
        const int status = ExitStatusWithoutThreads([&] {
            RunLog rec;
            Record(run, rec);
            if (async) {
                run.start();
                if (run.isRunning())
                    return 10;
                QCoreApplication::processEvents();
            } else {
                run.exec();
            }
            if (rec.log != QStringList{"started 2", "failed 0", "finished"})
                return 11;
            if (rec.counts.failed != 1 || rec.counts.written != 0 || rec.messages.value(0).isEmpty())
                return 12;
            return 0;
        });
        EXPECT_EQ(status, 0) << (async ? "start()" : "exec()");
        EXPECT_TRUE(writtenBmps().isEmpty());
    }
}
#endif

TEST_F(Run, PrepareIsRefusedWhileTheRunGoesOn)
{
    for (int i = 0; i < 4; ++i)
        src.write(QStringLiteral("f%1.png").arg(i), TestPng(i));
    ConversionRun run(settings);
    ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
    QSignalSpy finished(&run, &ConversionRun::finished);
    run.start();
    EXPECT_THROW(run.prepare(), std::logic_error);
    EXPECT_THROW(run.start(), std::logic_error);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(run.prepare(), ConversionRun::Preparation::Ready); // and again once it has ended
}

TEST_F(Run, MissingTargetIsCreatedOnlyAfterYes)
{
    src.write("a.png", TestPng(1));
    settings.bmpFolder = out.file("new/%subdir%").toStdString();
    const QString target = out.file("new/") + QFileInfo(src.path()).fileName();
    for (const bool answer : {false, true}) {
        ConversionRun run(settings);
        QString asked;
        run.setConfirmCreate([&](const QString& question, const QString&) {
            asked = question;
            return answer;
        });
        EXPECT_EQ(run.prepare(), answer ? ConversionRun::Preparation::Ready : ConversionRun::Preparation::Declined);
        EXPECT_EQ(asked, "BMP directory: \r\n " + target + " \r\ndoes not exist - Create?");
        EXPECT_EQ(QFileInfo(target).isDir(), answer);
        if (answer) {
            EXPECT_EQ(run.exec().written, 1);
            EXPECT_TRUE(QFileInfo::exists(target + "/a.bmp"));
        }
    }
}

// A given list: each file goes to its own "%SubDir%" target, and each missing
// target is asked about once.
TEST_F(Run, GivenFilesGoEachToTheTargetOfItsOwnFolder)
{
    src.write("one/a.png", TestPng(1));
    src.write("one/b.png", TestPng(2));
    src.write("two/a.png", TestPng(3));
    settings.fileList = std::vector<std::string>{src.file("one/a.png").toStdString(),
                                                 src.file("two/./a.png").toStdString(),
                                                 src.file("two/../one//b.png").toStdString()};
    settings.bmpFolder = out.file("%SubDir%").toStdString();
    ConversionRun run(settings);
    QStringList asked;
    run.setConfirmCreate([&](const QString&, const QString& target) {
        asked << target;
        return true;
    });
    ASSERT_EQ(run.prepare(), ConversionRun::Preparation::Ready);
    EXPECT_EQ(asked, (QStringList{out.file("one"), out.file("two")}));
    EXPECT_EQ(run.files(), (QStringList{src.file("one/a.png"), src.file("two/a.png"), src.file("one/b.png")}));
    EXPECT_EQ(run.exec().written, 3);
    EXPECT_EQ(QDir(out.file("two")).entryList(QDir::Files), QStringList{"a.bmp"});
    EXPECT_EQ(QDir(out.file("one")).entryList(QDir::Files), (QStringList{"a.bmp", "b.bmp"}));
}

#ifndef _WIN32 // Windows names are UTF-16, never bytes outside UTF-8
// "%SubDir%" from a list keeps the folder name's bytes: two folders whose
// names differ only in bytes that are not UTF-8 are two targets.
TEST_F(Run, SubDirOfGivenFilesKeepsTheFolderNamesBytes)
{
    ASSERT_EQ(::mkdir((src.path().toStdString() + "/caf\xE9").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((src.path().toStdString() + "/caf\xE8").c_str(), 0755), 0);
    settings.fileList = std::vector<std::string>{WriteNative(src, "caf\xE9/x.png", TestPng(1)),
                                                 WriteNative(src, "caf\xE8/x.png", TestPng(2))};
    settings.bmpFolder = out.file("%SubDir%").toStdString();
    const RunLog rec = runToEnd();
    EXPECT_EQ(rec.counts.written, 2);
    EXPECT_EQ(rec.counts.refused, 0);
    const std::string base = out.path().toStdString();
    const QByteArray first = ReadNative(base + "/caf\xE9/x.bmp");
    const QByteArray second = ReadNative(base + "/caf\xE8/x.bmp");
    EXPECT_TRUE(first.startsWith("BM"));
    EXPECT_TRUE(second.startsWith("BM"));
    EXPECT_NE(first, second);
}
#endif

#ifndef _WIN32 // symbolic links need a privilege on Windows
// Two BMP names that lead to one file are one target, whether links lead
// there or a folder that ignores letter case: the second source is refused
// and the file holds the first one's picture.
TEST_F(Run, NamesThatLeadToOneFileAreOneTarget)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    ASSERT_EQ(::symlink("shared.bmp", out.file("a.bmp").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("shared.bmp", out.file("b.bmp").toLocal8Bit().constData()), 0);
    RunLog rec = runToEnd();
    EXPECT_EQ(rec.counts.written, 1);
    EXPECT_EQ(rec.counts.refused, 1);
    PngFile converted(src.file("a.png").toStdString());
    const std::vector<std::uint8_t> a = imaging::ConvertPngToBmp(converted, settings.options);
    EXPECT_EQ(ReadFileBytes(out.file("shared.bmp")), QByteArray(reinterpret_cast<const char*>(a.data()), qsizetype(a.size())));
    EXPECT_TRUE(QFileInfo(out.file("b.bmp")).isSymLink());

    TempDir cased, folded;
    cased.write("A.png", TestPng(1));
    cased.write("a.png", TestPng(2));
    const ScopedCaseInsensitiveFolder declared(folded.path().toStdString());
    settings.pngFolder = cased.path().toStdString();
    settings.bmpFolder = folded.path().toStdString();
    rec = runToEnd();
    EXPECT_EQ(rec.counts.written, 1);
    EXPECT_EQ(rec.counts.refused, 1);
    ASSERT_EQ(rec.reasons.size(), 1);
    EXPECT_TRUE(rec.reasons[0].contains(cased.file("A.png"))) << rec.reasons[0].toStdString();
    EXPECT_EQ(QDir(folded.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"A.bmp"});
}
#endif

#ifndef _WIN32 // FIFOs are Linux's; device names are the Windows counterpart (platform tests)
// Not even a header is read from a FIFO: opening it would release a writer
// that waits on it.
TEST_F(Run, AWriterWaitingOnAFifoKeepsWaiting)
{
    src.write("a.png", TestPng(1));
    const std::string fifo = src.file("pipe.png").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<pid_t> writerThread{0};
    std::atomic<bool> writerOpened{false};
    std::thread writer([&] {
        writerThread = ::gettid();
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        writerOpened = true;
        if (fd >= 0)
            ::close(fd);
    });
    // Waits until the writer is inside open(): its system call is openat.
    auto writerWaits = [&] {
        QFile syscall(QStringLiteral("/proc/self/task/%1/syscall").arg(writerThread.load()));
        return writerThread != 0 && syscall.open(QIODevice::ReadOnly)
               && syscall.readAll().startsWith(QByteArray::number(SYS_openat) + ' ');
    };
    for (int i = 0; i < 3000 && !writerWaits(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(writerWaits());

    const RunLog rec = runToEnd();
    EXPECT_EQ(rec.counts.written, 1);
    EXPECT_EQ(rec.counts.skipped, 1);
    EXPECT_FALSE(writerOpened);
    EXPECT_TRUE(writerWaits());

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // lets the writer go
    writer.join();
    ::close(reader);
    EXPECT_TRUE(writerOpened);
}
#endif

// A file counts as written once its folder is synced: once per folder and
// run, and a folder that cannot be synced fails the run, named with the reason.
TEST_F(Run, EachTargetFolderIsSyncedOnceAndAFailedSyncIsReported)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        src.write(name, TestPng(name[0]));
    {
        const ScopedFileFault count(FileStep::Sync, 1000, EIO, out.path().toStdString());
        EXPECT_EQ(runToEnd().counts.written, 3);
        EXPECT_EQ(count.calls(), 1);
    }
    const ScopedFileFault fault(FileStep::Sync, 1, EIO, out.path().toStdString());
    const RunLog rec = runToEnd();
    EXPECT_EQ(rec.counts.failed, 1);
    EXPECT_EQ(rec.messages, QStringList{out.path() + ": cannot write file: " + std::strerror(EIO)});
}

// In German, every text the run gives is German: the reader's defects, the
// memory limit, the writer's failure with the system's reason.
TEST_F(Run, MessagesAreInTheUsersLanguage)
{
    src.write("a.png", "this is not a PNG file");
    src.write("b.png", TestPng(2, 200, 200));
    src.write("c.png", TestPng(3));
    settings.keepGoing = true;
    settings.options.format = imaging::PixelFormat::pf8bit;
    settings.options.memoryLimit = imaging::ConversionPeakBytes(23, 17, imaging::PixelFormat::pf8bit);
    auto mib = [](std::uint64_t bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20) + " MiB"; };
    const QString tooLarge = QStringLiteral(": Bild zu groß zum Konvertieren: es braucht %1, die Grenze ist %2")
                                 .arg(mib(imaging::ConversionPeakBytes(200, 200, imaging::PixelFormat::pf8bit)),
                                      mib(settings.options.memoryLimit));
    UseLanguage("de");
    RunLog rec;
    {
        const ScopedFileFault fault(FileStep::Write, 1, ENOSPC, "/c.bmp");
        rec = runToEnd();
    }
    UseLanguage("zz");
    EXPECT_EQ(rec.messages, (QStringList{src.file("a.png") + ": keine PNG-Datei",
                                         src.file("b.png") + tooLarge,
                                         out.file("c.bmp") + ": Datei kann nicht geschrieben werden: "
                                                             "Kein Speicherplatz mehr auf dem Gerät"}));
}

// The window asks its question on its own thread and lists the files on
// another one.
TEST_F(Run, TheTargetIsSettledFirstAndTheListMadeOnAnotherThread)
{
    src.write("a.png", TestPng(1));
    src.write("b.png", TestPng(2));
    settings.bmpFolder = out.file("new").toStdString();
    ConversionRun run(settings);
    int asked = 0;
    run.setConfirmCreate([&](const QString&, const QString&) { return ++asked > 0; });
    EXPECT_THROW(run.collectFiles(), std::logic_error) << "no list before the target";
    ASSERT_EQ(run.prepareTarget(), ConversionRun::Preparation::Ready);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(run.files().isEmpty());
    std::thread([&run] { run.collectFiles(); }).join();
    EXPECT_EQ(run.files(), (QStringList{src.file("a.png"), src.file("b.png")}));
    EXPECT_EQ(run.exec().written, 2);
    EXPECT_EQ(asked, 1);
}

TEST(NativePath, PathsAreMadeAbsoluteAndCleanedAsBytes)
{
    const struct {
        const char* path;
        const char* cleaned;
    } cases[] = {
        {"a.png", "/cur/dir/a.png"},        {"./sub//a.png", "/cur/dir/sub/a.png"},
        {"../a.png", "/cur/a.png"},         {"/x/./y/../z.png", "/x/z.png"},
        {"/../a.png", "/a.png"},            {"caf\xE9/a.png", "/cur/dir/caf\xE9/a.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteCleanPath(c.path, "/cur/dir"), c.cleaned) << c.path;
    EXPECT_EQ(AbsoluteCleanPath("../a.png", ""), "../a.png"); // no current folder known
    EXPECT_EQ(FolderOf("/x/a.png"), "/x");
    EXPECT_EQ(FolderOf("/a.png"), "/");
    EXPECT_EQ(FolderOf("a.png"), ".");
}

TEST_F(Run, EmptyMaskListDoesNothingAndEmptyTargetRaises)
{
    bool asked = false;
    settings.maskList.clear();
    settings.bmpFolder = out.file("missing").toStdString();
    ConversionRun idle(settings);
    idle.setConfirmCreate([&](const QString&, const QString&) { return asked = true; });
    EXPECT_EQ(idle.prepare(), ConversionRun::Preparation::NothingToDo);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QFileInfo::exists(out.file("missing")));

    settings.maskList = "*.png";
    settings.bmpFolder.clear();
    ConversionRun empty(settings);
    empty.setConfirmCreate([&](const QString&, const QString&) { return asked = true; });
    EXPECT_THROW(empty.prepare(), FolderCreationError);
    EXPECT_TRUE(asked);
}

TEST_F(Run, NoMatchGivesAnEmptyRun)
{
    src.write("a.gif", "GIF89a");
    const RunLog rec = runToEnd();
    const RunCounts counts = rec.counts;
    EXPECT_EQ(counts.listed, 0);
    EXPECT_EQ(rec.log, (QStringList{"started 0", "finished"}));
}

TEST(ImageFileSteps, OutputPathTakesTheSourceNameWithBmpExtension)
{
    const struct {
        std::string source, target, output;
    } cases[] = {
        {"/pics/logo.png", "/out", "/out/logo.bmp"},
        {"/pics/logo.big.png", "/out/", "/out/logo.big.bmp"},
        {"/pics/logo.PNG", "/out", "/out/logo.bmp"},
        {"/pics/.png", "/out", "/out/.bmp"},
        {"/pics.d/noext", "out", "out/noext.bmp"},
        {"/pics/caf\xE9.x.png", "/\xFF", "/\xFF/caf\xE9.x.bmp"}, // bytes that are not UTF-8 stay as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputPathFor(c.source, c.target), c.output) << c.source;
        EXPECT_EQ(OutputPathFor(QString::fromLocal8Bit(c.source), QString::fromLocal8Bit(c.target)),
                  QString::fromLocal8Bit(c.output)) << c.source;
    }
}

TEST(ImageFileSteps, ConvertImageFileLeavesTheBitmapAloneForMissingOrEmptyFiles)
{
    TempDir dir;
    dir.write("empty.png", "");
    const QString good = dir.write("good.png", TestPng(4));
    imaging::ConvertOptions options;
    imaging::Bitmap bitmap;
    bitmap.width = 7;
    EXPECT_FALSE(ConvertImageFile(dir.file("missing.png"), options, bitmap));
    EXPECT_FALSE(ConvertImageFile(dir.file("empty.png"), options, bitmap));
    EXPECT_EQ(bitmap.width, 7u);
    EXPECT_TRUE(ConvertImageFile(good, options, bitmap));
    EXPECT_EQ(bitmap.width, 23u);
    EXPECT_EQ(bitmap.height, 17u);
    EXPECT_THROW(ConvertImageFile(dir.write("bad.png", "not a png"), options, bitmap), imaging::ImagingError);
}

} // namespace
