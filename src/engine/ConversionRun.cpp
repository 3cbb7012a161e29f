#include "engine/ConversionRun.h"

#include "engine/DiskSyncer.h"
#include "engine/FileCollection.h"
#include "engine/ImageFileSteps.h"
#include "engine/OutputRefusals.h"
#include "engine/ResolveSubDir.h"
#include "engine/RunTexts.h"
#include "localization/Translation.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/LongPath.h"
#include "platform/NativePath.h"
#include "support/PathUtils.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

namespace vexelto {

namespace {
// Syncs waiting on the disk at once, and jobs a worker may run ahead of the
// ordered commit. 2,000 small files to ext4 here took 1.6 s synced one at a
// time, 0.7 s four at a time (0.2 s into tmpfs); eight gained nothing more.
constexpr unsigned kSyncThreads = 4;
constexpr unsigned kLookaheadPerWorker = 8;
} // namespace

namespace {
RunSettings StoppedBy(RunSettings settings, const std::atomic<bool>* stop)
{
    settings.options.stop = stop;
    return settings;
}
} // namespace

ConversionRun::ConversionRun(RunSettings settings, QObject* parent)
    // A cancel reaches the pictures in work too, between their rows.
    : QObject(parent), m_settings(StoppedBy(std::move(settings), &m_cancel))
{
}

ConversionRun::~ConversionRun()
{
    cancel();
    if (m_committer.joinable())
        m_committer.join();
}

ConversionRun::Preparation ConversionRun::prepare()
{
    const Preparation preparation = prepareTarget();
    if (preparation == Preparation::Ready)
        collectFiles();
    return preparation;
}

ConversionRun::Preparation ConversionRun::prepareTarget()
{
    if (m_running)
        throw std::logic_error("ConversionRun::prepare: the run is going on");
    m_prepared = false;
    m_targetReady = false;
    if (m_settings.fileList) {
        std::vector<std::string> sources;
        std::vector<std::string> targets;
        const std::string currentFolder = CurrentFolder();
        for (const std::string& path : *m_settings.fileList) {
            sources.push_back(AbsoluteCleanPath(path, currentFolder));
            targets.push_back(ResolveSubDir(m_settings.bmpFolder, FolderOf(sources.back())));
        }
        std::set<std::string> checked;
        for (const std::string& target : targets) {
            if (!checked.insert(target).second)
                continue;
            if (const auto refused = ensureTarget(target))
                return *refused;
        }
        m_givenSources = std::move(sources);
        m_givenTargets = std::move(targets);
    } else {
        if (m_settings.maskList.isEmpty())
            return Preparation::NothingToDo;
        m_nativeTarget = ResolveSubDir(m_settings.bmpFolder, m_settings.pngFolder);
        if (const auto refused = ensureTarget(m_nativeTarget))
            return *refused;
    }
    m_targetReady = true;
    return Preparation::Ready;
}

void ConversionRun::collectFiles()
{
    if (m_running || !m_targetReady)
        throw std::logic_error("ConversionRun::collectFiles: the target is not ready, or the run is going on");
    m_targetReady = false;
    if (m_settings.fileList) {
        adoptFileList(std::move(m_givenSources), m_givenTargets);
        return;
    }
    m_passed.clear();
    m_tree.reset();
    m_sourceFolders.clear();
    if (!m_settings.recursive) {
        std::vector<std::string> sources = CollectFileList(m_settings.pngFolder, m_settings.maskList);
        const std::vector<std::string> targets(sources.size(), m_nativeTarget);
        adoptFileList(std::move(sources), targets);
        return;
    }
    // The target below the PNG folder holds this program's output: searching
    // it would make BMP files of BMP files, one level deeper at every run.
    TreeFileList tree = CollectFileTree(m_settings.pngFolder, m_settings.maskList, m_nativeTarget);
    std::vector<std::string> targets;
    targets.reserve(tree.files.size());
    std::size_t lastFolder = WalkedFolder::kNoParent; // a folder's files come together
    for (const std::size_t folder : tree.folders) {
        if (folder != lastFolder)
            targets.push_back(JoinedPath(m_nativeTarget, RelativePath(tree.walk->folders, folder)));
        else
            targets.push_back(targets.back());
        lastFolder = folder;
    }
    m_passed = std::move(tree.passed);
    m_tree = std::make_shared<const WalkedFolders>(std::move(tree.walk));
    m_sourceFolders = std::move(tree.folders);
    m_targetFd = OpenFolderPath(m_nativeTarget); // missing in a dry run, which makes nothing
    adoptFileList(std::move(tree.files), targets);
}

std::optional<ConversionRun::Preparation> ConversionRun::ensureTarget(const std::string& target)
{
    m_target = target;
    if (!target.empty() && (m_settings.dryRun || StatPath(target).kind == FileStatus::Kind::Folder))
        return std::nullopt;
    if (!m_confirm || !m_confirm(CreateTargetQuestion(DisplayPath(target)), DisplayPath(target)))
        return Preparation::Declined;
    if (target.empty())
        CreateFolderPath(QString()); // throws "Unable to create directory"
    if (!CreateFolders(target, &m_targetError))
        return Preparation::TargetNotCreated;
    return std::nullopt;
}

void ConversionRun::adoptFileList(std::vector<std::string> sources, const std::vector<std::string>& targets)
{
    m_sources = std::move(sources);
    m_files.clear();
    m_outputs.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        m_files.append(DisplayPath(m_sources[i]));
        m_outputs.push_back(OutputPathFor(m_sources[i], targets[i]));
    }
    PathStatuses statuses;
    statuses.reserve(2 * m_sources.size() + 64); // each source and its BMP file, and their folders
    m_refusals = FindRefusedOutputs(m_sources, m_outputs, statuses);
    m_plan.clear();
    m_toConvert.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        m_plan.push_back(planFor(i, statuses));
        if (m_plan.back().action == FilePlan::Action::Write)
            m_toConvert.push_back(i);
    }
    m_prepared = true;
}

FilePlan ConversionRun::planFor(std::size_t i, PathStatuses& statuses) const
{
    FilePlan plan;
    if (!m_refusals[qsizetype(i)].isEmpty()) {
        plan.action = FilePlan::Action::Refused;
        return plan;
    }
    const FileStatus& source = statuses.of(m_sources[i]);
    if (!source.exists() && m_settings.fileList) {
        plan.action = FilePlan::Action::NotFound;
        return plan;
    }
    if (source.kind != FileStatus::Kind::Regular || source.size == 0) {
        plan.action = FilePlan::Action::PassOver;
        plan.skip = !source.exists() ? SkipReason::Vanished
                    : source.kind != FileStatus::Kind::Regular ? SkipReason::NotRegularFile
                                                                : SkipReason::NoImage;
        return plan;
    }
    // The file a write would replace: through links, as the writer goes.
    FileStatus bmp;
    try {
        bmp = statuses.of(statuses.writeTarget(m_outputs[i]));
    } catch (const FileWriteError&) {
        plan.why = FilePlan::Why::Replaced; // a link that is not followed: the write says why
        return plan;
    }
    if (!bmp.exists())
        return plan;
    const bool comparable = m_settings.newerOnly && bmp.kind == FileStatus::Kind::Regular;
    if (comparable && bmp.modified >= source.modified)
        plan.action = FilePlan::Action::UpToDate;
    plan.why = comparable ? FilePlan::Why::Older : FilePlan::Why::Replaced;
    return plan;
}

QString ConversionRun::output(int index) const
{
    return index >= 0 && std::size_t(index) < m_outputs.size() ? DisplayPath(m_outputs[std::size_t(index)]) : QString();
}

unsigned ConversionRun::workerCount() const
{
    if (m_settings.jobs > 0)
        return m_settings.jobs;
    return static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
}

void ConversionRun::requireIdle(const char* what) const
{
    if (!m_prepared || m_running || m_committer.joinable() || m_settings.dryRun)
        throw std::logic_error(std::string("ConversionRun::") + what + ": not prepared, started twice, or a dry run");
}

void ConversionRun::start()
{
    requireIdle("start");
    m_async = true;
    try {
        m_committer = std::thread([this] { commitAll(); });
    } catch (const std::system_error& e) {
        // Ended at once, reported as a run on its own thread would report it.
        RunCounts counts;
        counts.listed = static_cast<int>(m_files.size());
        deliver([this, n = counts.listed] { emit started(n); });
        failRun(counts, 0, _("cannot start a thread for the run: %1").arg(QString::fromUtf8(e.what())));
        finish(counts);
        return;
    }
    // Only now: a run without its thread is not running.
    m_running = true;
}

RunCounts ConversionRun::exec()
{
    requireIdle("exec");
    m_running = true;
    m_async = false;
    commitAll();
    return m_counts;
}

void ConversionRun::deliver(std::function<void()> emitEvent)
{
    if (m_async)
        QMetaObject::invokeMethod(this, std::move(emitEvent), Qt::QueuedConnection);
    else
        emitEvent();
}

// Per-file progress goes to receivers that take it: a run on its own thread
// posts it only where it is connected, so a window that reads handled() a
// few times a second is not sent two events a file.
bool ConversionRun::takesProgress(const QMetaMethod& signal) const
{
    return !m_async || isSignalConnected(signal);
}

void ConversionRun::deliverConverting(int i)
{
    if (takesProgress(QMetaMethod::fromSignal(&ConversionRun::converting)))
        deliver([this, i, path = m_files[i]] { emit converting(i, path); });
}

void ConversionRun::commitAll()
{
    RunCounts counts;
    counts.listed = static_cast<int>(m_files.size());
    deliver([this, n = counts.listed] { emit started(n); });
    int turn = 0;
    // Nothing may escape: on the run's own thread that would be std::terminate.
    m_writtenFolders.clear();
    try {
        commitFiles(counts, turn);
    } catch (const std::exception& e) {
        failRun(counts, turn, QString::fromUtf8(e.what()));
    } catch (...) {
        failRun(counts, turn, _("unexpected error"));
    }
    // A stop at a file has handled it; a cancel has not handled the file of its turn.
    counts.notReached = std::max(0, counts.listed - turn - (counts.stoppedOnError ? 1 : 0));
    removeEmptyMadeFolders();
    syncFolders(counts);
    finish(counts);
}

void ConversionRun::commitFiles(RunCounts& counts, int& turn)
{
    if (counts.listed == 0)
        return;
    const imaging::ConvertOptions& options = m_settings.options;
    // Only the files to be written go to the workers; job k is the file m_toConvert[k].
    // Each finished file goes to the disk at once, several together, so that
    // its turn finds it synced; it is the disk that waits then, not the run.
    DiskSyncer syncer(kSyncThreads);
    std::optional<OrderedPipeline> pipeline;
    if (!m_toConvert.empty()) {
        auto estimate = [&](std::size_t k) { return this->estimate(m_toConvert[k]); };
        auto work = [&](std::size_t k) {
            JobOutcome outcome = convert(m_toConvert[k]);
            if (outcome.file)
                syncer.post(outcome.file);
            return outcome;
        };
        try {
            // Finished files wait on disk, not in memory: workers may run
            // further ahead, which gives the syncer files to sync together.
            pipeline.emplace(m_toConvert.size(), workerCount(), options.memoryLimit, estimate, work, m_cancel,
                             kLookaheadPerWorker);
        } catch (const std::system_error& e) {
            throw std::runtime_error(_("cannot start a thread to convert on: %1").arg(QString::fromUtf8(e.what())).toStdString());
        }
    }

    std::size_t job = 0;
    for (turn = 0; turn < counts.listed; m_handled.store(++turn, std::memory_order_relaxed)) {
        const int i = turn;
        m_turn.store(i, std::memory_order_relaxed);
        if (m_cancel.load()) {
            counts.cancelled = true;
            return;
        }
        if (reportUnconverted(i, counts)) {
            if (counts.stoppedOnError)
                return;
            continue;
        }
        deliverConverting(i);
        std::optional<JobOutcome> outcome = pipeline->take(job);
        if (!outcome) {
            counts.cancelled = true;
            return;
        }
        const QString failure = commitOne(i, *outcome, counts);
        outcome.reset();
        pipeline->release(job++);
        if (!failure.isNull() && failFile(i, counts, failure))
            return;
    }
}

// Reports a file that failed; true when the run stops there.
bool ConversionRun::failFile(int i, RunCounts& counts, const QString& message)
{
    ++counts.failed;
    deliver([this, i, message] { emit failed(i, message); });
    counts.stoppedOnError = !m_settings.keepGoing;
    return counts.stoppedOnError;
}

// Reports a file the plan does not write; false for one to be written.
bool ConversionRun::reportUnconverted(int i, RunCounts& counts)
{
    const FilePlan& plan = m_plan[std::size_t(i)];
    switch (plan.action) {
    case FilePlan::Action::Write:
        return false;
    case FilePlan::Action::UpToDate:
        ++counts.upToDate;
        deliver([this, i] { emit upToDate(i); });
        return true;
    case FilePlan::Action::Refused:
        ++counts.refused;
        deliverConverting(i);
        deliver([this, i, reason = m_refusals[i]] { emit skipped(i, reason); });
        return true;
    case FilePlan::Action::PassOver:
        ++counts.skipped;
        deliverConverting(i);
        deliver([this, i, reason = plan.skip] { emit skipped(i, SkipReasonText(reason)); });
        return true;
    case FilePlan::Action::NotFound:
        deliverConverting(i);
        failFile(i, counts, NotFoundText(ExactText(m_sources[std::size_t(i)])));
        return true;
    }
    return false;
}

// A worker's job: the file's folder made where a tree is mirrored, then the
// file converted beside its BMP file; a tree's file is read in its folder.
JobOutcome ConversionRun::convert(std::size_t i)
{
    if (!m_tree)
        return ConvertForRun(m_sources[i], m_outputs[i], m_settings.options);
    const WalkedFolders::Reached folder = m_tree->reach(m_sourceFolders[i]);
    if (!folder.folder)
        return UnreachedSource(m_sources[i], folder.error);
    if (m_targetFd) {
        std::vector<std::size_t> made;
        // A failure: the write names the file and the reason.
        MirrorWalkedFolder(m_targetFd.get(), m_tree->walk().folders, m_sourceFolders[i], made);
        if (!made.empty()) {
            const std::lock_guard lock(m_madeMutex);
            m_madeFolders.insert(m_madeFolders.end(), made.begin(), made.end());
        }
    }
    return ConvertForRun(PngFileAt{folder.folder->get(), NameOf(m_sources[i]), m_sources[i]}, m_outputs[i],
                         m_settings.options);
}

std::uint64_t ConversionRun::estimate(std::size_t i) const
{
    if (!m_tree)
        return EstimatePeakBytes(m_sources[i], m_settings.options);
    const WalkedFolders::Reached folder = m_tree->reach(m_sourceFolders[i]);
    if (!folder.folder)
        return 0; // the conversion says why
    return EstimatePeakBytes(PngFileAt{folder.folder->get(), NameOf(m_sources[i]), m_sources[i]},
                             m_settings.options);
}

// Runs once every worker has ended: a folder made for a file that was not
// written is not left behind, nor are the folders made above it.
void ConversionRun::removeEmptyMadeFolders()
{
    const std::lock_guard lock(m_madeMutex);
    if (m_tree && m_targetFd)
        RemoveEmptyMirroredFolders(m_targetFd.get(), m_tree->walk().folders, m_madeFolders);
    m_madeFolders.clear();
}

// Writes or reports the outcome of one file; the failure text when it failed.
QString ConversionRun::commitOne(int i, JobOutcome& outcome, RunCounts& counts)
{
    switch (outcome.kind) {
    case JobOutcome::Kind::Ready: {
        const QString failure = commitWritten(i, *outcome.file);
        if (!failure.isNull())
            return failure;
        ++counts.written;
        if (takesProgress(QMetaMethod::fromSignal(&ConversionRun::converted)))
            deliver([this, i, output = DisplayPath(m_outputs[std::size_t(i)])] { emit converted(i, output); });
        return QString();
    }
    case JobOutcome::Kind::Skipped: // changed since the list was made
        ++counts.skipped;
        deliver([this, i, reason = SkipReason(outcome.reason)] { emit skipped(i, SkipReasonText(reason)); });
        return QString();
    case JobOutcome::Kind::Failed:
        return outcome.message;
    }
    return QString();
}

// Puts a file the worker wrote in its place; a failure keeps the old file.
QString ConversionRun::commitWritten(int i, StagedFile& file)
{
    StagedFile::Replaced replaced;
    try {
        replaced = file.commit();
    } catch (const FileWriteError& e) {
        return FileWriteErrorText(e);
    }
    m_writtenFolders[file.folder()] = i;
    if (replaced.ownerLost)
        deliver([this, i, path = ExactText(file.path())] { emit warned(i, OwnerNotKeptText(path)); });
    return QString();
}

// A file counts as written once its folder is synced; a folder that cannot be
// synced fails the run at the last file written into it.
void ConversionRun::syncFolders(RunCounts& counts)
{
    for (const auto& [folder, lastIndex] : m_writtenFolders) {
        try {
            SyncFolder(folder);
        } catch (const FileWriteError& e) {
            ++counts.failed;
            deliver([this, i = lastIndex, message = FileWriteErrorText(e)] { emit failed(i, message); });
        }
    }
    m_writtenFolders.clear();
}

// The run cannot go on: reported at the file whose turn it was.
void ConversionRun::failRun(RunCounts& counts, int turn, const QString& message)
{
    if (turn >= counts.listed)
        return;
    ++counts.failed;
    counts.stoppedOnError = true;
    deliver([this, turn, message] { emit failed(turn, message); });
}

void ConversionRun::finish(const RunCounts& counts)
{
    m_counts = counts;
    deliver([this, counts] {
        m_running = false;
        if (m_committer.joinable())
            m_committer.join();
        emit finished(counts);
    });
}

} // namespace vexelto
