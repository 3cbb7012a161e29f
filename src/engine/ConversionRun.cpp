#include "engine/ConversionRun.h"

#include "engine/FileCollection.h"
#include "engine/ImageFileSteps.h"
#include "engine/OutputRefusals.h"
#include "engine/ResolveSubDir.h"
#include "engine/RunTexts.h"
#include "localization/Translation.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "support/PathUtils.h"

#include <QMetaObject>
#include <QThread>
#include <set>
#include <stdexcept>
#include <system_error>

namespace vexelto {

ConversionRun::ConversionRun(RunSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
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
        m_nativeTarget = ResolveSubDir(m_settings.bmpFolder, NativePath(m_settings.pngFolder));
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
    std::vector<std::string> sources = CollectFileList(m_settings.pngFolder, m_settings.maskList);
    const std::vector<std::string> targets(sources.size(), m_nativeTarget);
    adoptFileList(std::move(sources), targets);
}

std::optional<ConversionRun::Preparation> ConversionRun::ensureTarget(const std::string& target)
{
    m_target = DisplayPath(target);
    if (!target.empty() && StatPath(target).kind == FileStatus::Kind::Folder)
        return std::nullopt;
    if (!m_confirm || !m_confirm(CreateTargetQuestion(m_target), m_target))
        return Preparation::Declined;
    if (target.empty())
        CreateFolderPath(QString()); // throws "Unable to create directory"
    if (!CreateFolders(target))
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
    m_refusals = FindRefusedOutputs(m_sources, m_outputs);
    m_prepared = true;
}

unsigned ConversionRun::workerCount() const
{
    if (m_settings.jobs > 0)
        return m_settings.jobs;
    return static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
}

void ConversionRun::requireIdle(const char* what) const
{
    if (!m_prepared || m_running || m_committer.joinable())
        throw std::logic_error(std::string("ConversionRun::") + what + ": not prepared, or started twice");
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
    syncFolders(counts);
    finish(counts);
}

void ConversionRun::commitFiles(RunCounts& counts, int& turn)
{
    if (counts.listed == 0)
        return;
    const imaging::ConvertOptions& options = m_settings.options;
    // A refused file is never read: its turn only reports it.
    auto estimate = [&](std::size_t i) -> std::uint64_t {
        return m_refusals[qsizetype(i)].isEmpty() ? EstimatePeakBytes(m_sources[i], options) : 0;
    };
    auto work = [&](std::size_t i) {
        if (m_refusals[qsizetype(i)].isEmpty())
            return ConvertForRun(m_sources[i], m_outputs[i], options);
        JobOutcome refused;
        refused.kind = JobOutcome::Kind::Skipped;
        return refused;
    };
    std::optional<OrderedPipeline> pipeline;
    try {
        pipeline.emplace(m_sources.size(), workerCount(), options.memoryLimit, estimate, work, m_cancel);
    } catch (const std::system_error& e) {
        throw std::runtime_error(_("cannot start a thread to convert on: %1").arg(QString::fromUtf8(e.what())).toStdString());
    }

    for (turn = 0; turn < counts.listed; ++turn) {
        const int i = turn;
        if (m_cancel.load()) {
            counts.cancelled = true;
            return;
        }
        deliver([this, i, path = m_files[i]] { emit converting(i, path); });
        std::optional<JobOutcome> outcome = pipeline->take(std::size_t(i));
        if (!outcome) {
            counts.cancelled = true;
            return;
        }
        const QString failure = commitOne(i, *outcome, counts);
        outcome.reset();
        pipeline->release(std::size_t(i));
        if (!failure.isNull()) {
            ++counts.failed;
            deliver([this, i, failure] { emit failed(i, failure); });
            if (!m_settings.keepGoing) {
                counts.stoppedOnError = true;
                return;
            }
        }
    }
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
        deliver([this, i, output = DisplayPath(m_outputs[std::size_t(i)])] { emit converted(i, output); });
        return QString();
    }
    case JobOutcome::Kind::Skipped:
        if (!m_refusals[i].isEmpty()) {
            ++counts.refused;
            deliver([this, i, reason = m_refusals[i]] { emit skipped(i, reason); });
        } else {
            ++counts.skipped;
            deliver([this, i, reason = SkipReason(outcome.reason)] { emit skipped(i, SkipReasonText(reason)); });
        }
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
        deliver([this, i, path = DisplayPath(file.path())] { emit warned(i, OwnerNotKeptText(path)); });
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
