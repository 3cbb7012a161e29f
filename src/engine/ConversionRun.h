#pragma once

#include "engine/ImageFileSteps.h"
#include "engine/OrderedPipeline.h"
#include "engine/OutputRefusals.h"
#include "imaging/Imaging.h"
#include "platform/FolderWalk.h"
#include "platform/NativePath.h"

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vexelto {

struct RunSettings {
    QString maskList;      // ";"-separated names or masks
    // Both folders in the file system's encoding, as given: a name need not be
    // valid UTF-8.
    std::string pngFolder; // searched for the masks
    std::string bmpFolder; // target; may hold "%SubDir%"
    // When set, exactly these files are converted instead of the masks' matches
    // in pngFolder: paths in the file system's encoding, relative ones taken
    // from the current folder. "%SubDir%" then stands for each file's own
    // folder name, so each file may have a target of its own.
    std::optional<std::vector<std::string>> fileList;
    // Fixed for the whole run: workers convert ahead of the file whose turn it is.
    imaging::ConvertOptions options; // options.memoryLimit bounds all workers together
    unsigned jobs = 0;  // worker threads; 0: one per core
    bool keepGoing = false; // report a failing file and go on with the next
    // Without a file list: pngFolder's subfolders too (see CollectFileTree),
    // each file's BMP in the same subfolder below the target, made when a
    // file is about to be written there.
    bool recursive = false;
    // Only files whose BMP file is missing or older than the PNG file are
    // converted; the others count as up to date.
    bool newerOnly = false;
    // Decide only: a missing target is neither asked about nor made, and the
    // run cannot be started; plan() tells what it would do.
    bool dryRun = false;
};

// What a run does with one file of its list, decided from the list before
// any work.
struct FilePlan {
    enum class Action {
        Write,    // converted; why says what becomes of its BMP file
        UpToDate, // newerOnly: its BMP file is not older than the PNG file
        Refused,  // its BMP file would replace another file of the run
        PassOver, // gone, not a regular file or empty when the list was made
        NotFound, // a file of the given file list that is not there: a failure
    };
    enum class Why {
        Missing,  // there is no BMP file yet
        Older,    // newerOnly: the BMP file is older than the PNG file
        Replaced, // the BMP file is there and is written over
    };
    Action action = Action::Write;
    Why why = Why::Missing;
    SkipReason skip = SkipReason::Vanished; // for PassOver
};

struct RunCounts {
    int listed = 0;   // entries of the file list
    int written = 0;  // BMP files written
    int skipped = 0;  // gone, empty or not a regular file when their turn came
    int refused = 0;  // not written: their BMP file would replace another file of the run
    int upToDate = 0; // not converted: their BMP file is not older than the PNG file (newerOnly)
    int failed = 0;
    bool cancelled = false;
    bool stoppedOnError = false;
    int notReached = 0; // stopped or cancelled: the files of the list after the last one handled

    // A run of one file that was written: its texts name that file.
    bool wroteItsOnlyFile() const { return listed == 1 && written == 1; }
};

// One batch conversion. prepare() does what comes before the first file
// (target, question, folder creation, file list, refusals) on the calling
// thread; then start() converts without blocking (events reach this object's
// thread through its event loop) or exec() converts and returns at the end.
// Either way files are converted in parallel and written strictly in list
// order, and the first failure stops the run: earlier files stay written,
// later ones are not. Every run that starts ends with finished(), also when
// it cannot convert at all (no thread to convert on): that is reported by
// failed() at the file whose turn it was.
class ConversionRun : public QObject {
    Q_OBJECT
public:
    enum class Preparation {
        NothingToDo,      // empty mask list
        Declined,         // the target is missing and was not to be created
        TargetNotCreated, // creating the target failed
        Ready,            // files() holds the list, possibly empty
    };
    // Asked when the target folder is missing; question is the translated text.
    using ConfirmCreate = std::function<bool(const QString& question, const QString& target)>;

    explicit ConversionRun(RunSettings settings, QObject* parent = nullptr);
    ~ConversionRun() override;

    void setConfirmCreate(ConfirmCreate confirm) { m_confirm = std::move(confirm); }

    // Throws the path helpers' error for an empty target ("Unable to create
    // directory"), FolderReadError for a PNG folder that cannot be read, and
    // std::logic_error while the run goes on.
    Preparation prepare();
    // prepare() in two steps, for a caller that makes the file list on
    // another thread: prepareTarget() where the question may be asked, then,
    // when it gave Ready, collectFiles() on any one thread.
    Preparation prepareTarget();
    void collectFiles();
    // The resolved target folder; with a file list, the last one checked (the
    // one declined or not created when prepare() did not get Ready).
    QString target() const { return DisplayPath(m_target); }
    const std::string& nativeTarget() const { return m_target; }
    // Why the target was not created (an errno value), after TargetNotCreated.
    int targetError() const { return m_targetError; }
    // The file list as shown: bytes that are not UTF-8 appear as replacement
    // characters, so use nativeFiles() to reach the files themselves.
    const QStringList& files() const { return m_files; }
    // The same list in the file system's encoding.
    const std::vector<std::string>& nativeFiles() const { return m_sources; }
    // Per file of the list: what the run does with it, where its BMP file
    // goes, and why it is refused (empty unless it is).
    const std::vector<FilePlan>& plan() const { return m_plan; }
    QString output(int index) const;
    const std::vector<std::string>& nativeOutputs() const { return m_outputs; }
    QString refusal(int index) const { return m_refusals.value(index); }
    // Folders of a recursive run's tree that were not searched.
    const std::vector<PassedFolder>& passedFolders() const { return m_passed; }

    void start();
    RunCounts exec();
    // From start() or exec() until finished() has been emitted.
    bool isRunning() const { return m_running; }

    // Stops between files, and the pictures in work between their rows;
    // what is written stays written. Safe from a signal handler.
    void cancel() noexcept { m_cancel.store(true); }

    // Any thread, while it runs: the files of the list whose turn is over
    // (written, passed over, up to date or failed), and the index of the
    // one whose turn it is.
    int handled() const { return m_handled.load(std::memory_order_relaxed); }
    int turn() const { return m_turn.load(std::memory_order_relaxed); }

    // The reasons and messages of skipped(), failed() and warned() hold paths
    // as exact text (ExactText, which keeps every byte): DisplayText shows
    // them to people. The paths of converting() and converted() are shown
    // ones; after start() these two reach only receivers connected before.
signals:
    void started(int count);
    void converting(int index, const QString& path);
    void converted(int index, const QString& outputPath);
    // Not converted: its BMP file is not older than the PNG file (newerOnly).
    void upToDate(int index);
    // Passed over (gone, empty, not a regular file) or refused (its BMP file
    // would replace another file of the run); reason is translated.
    void skipped(int index, const QString& reason);
    void failed(int index, const QString& message);
    // Written, with a remark (the old file's owner could not be kept).
    void warned(int index, const QString& message);
    void finished(const vexelto::RunCounts& counts);

private:
    std::optional<Preparation> ensureTarget(const std::string& target);
    void adoptFileList(std::vector<std::string> sources, const std::vector<std::string>& targets);
    FilePlan planFor(std::size_t index, PathStatuses& statuses) const;
    void requireIdle(const char* what) const;
    void commitAll();
    void commitFiles(RunCounts& counts, int& turn);
    bool reportUnconverted(int index, RunCounts& counts);
    bool failFile(int index, RunCounts& counts, const QString& message);
    JobOutcome convert(std::size_t index);
    std::uint64_t estimate(std::size_t index) const;
    void removeEmptyMadeFolders();
    QString commitOne(int index, JobOutcome& outcome, RunCounts& counts);
    QString commitWritten(int index, StagedFile& file);
    void syncFolders(RunCounts& counts);
    void failRun(RunCounts& counts, int turn, const QString& message);
    void finish(const RunCounts& counts);
    // Emits on this object's thread: at once when running there, else queued.
    void deliver(std::function<void()> emitEvent);
    bool takesProgress(const QMetaMethod& signal) const;
    void deliverConverting(int index);
    unsigned workerCount() const;

    const RunSettings m_settings;
    ConfirmCreate m_confirm;
    std::string m_target;
    int m_targetError = 0;
    QStringList m_files;
    std::vector<std::string> m_sources;
    std::vector<std::string> m_outputs;
    QStringList m_refusals; // per file: why it is not written, or empty
    std::vector<FilePlan> m_plan;
    std::vector<std::size_t> m_toConvert; // the files planned to be written, in list order
    std::vector<PassedFolder> m_passed;
    // A recursive run's tree as walked: each source is read in its folder,
    // reached again from the tree's root (m_sourceFolders: its folder there),
    // and its BMP folder is made below the target opened before the run.
    std::shared_ptr<const WalkedFolders> m_tree;
    std::vector<std::size_t> m_sourceFolders;
    UniqueHandle m_targetFd;
    // Folders of m_tree a recursive run mirrored for its files: those that
    // stay empty (the file failed, or the run stopped first) are removed at
    // its end.
    std::mutex m_madeMutex;
    std::vector<std::size_t> m_madeFolders;
    // Folders that files were renamed into, each with the last file written
    // there: synced before the run ends, so the names survive a power cut.
    std::map<std::string, int> m_writtenFolders;
    std::string m_nativeTarget;              // the target of every listed file, without a file list
    std::vector<std::string> m_givenSources; // fileList, absolute, until collectFiles()
    std::vector<std::string> m_givenTargets;
    bool m_targetReady = false;
    bool m_prepared = false;
    bool m_running = false;
    bool m_async = false;
    RunCounts m_counts;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_handled{0};
    std::atomic<int> m_turn{0};
    std::thread m_committer;
};

} // namespace vexelto

Q_DECLARE_METATYPE(vexelto::RunCounts)
