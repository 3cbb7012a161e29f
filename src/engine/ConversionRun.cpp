#include "engine/ConversionRun.h"

#include "engine/FileCollection.h"
#include "engine/ImageFileSteps.h"
#include "engine/NativePath.h"
#include "engine/OrderedPipeline.h"
#include "engine/OutputRefusals.h"
#include "engine/ResolveSubDir.h"
#include "engine/RunTexts.h"
#include "support/PathUtils.h"

#include <QMetaObject>
#include <QThread>
#include <stdexcept>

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
    if (m_settings.maskList.isEmpty())
        return Preparation::NothingToDo;
    m_target = ResolveSubDir(m_settings.bmpFolder, m_settings.pngFolder);
    if (!FolderExists(m_target)) {
        if (!m_confirm || !m_confirm(CreateTargetQuestion(m_target), m_target))
            return Preparation::Declined;
        if (!CreateFolderPath(m_target))
            return Preparation::TargetNotCreated;
    }
    m_sources = CollectFileList(m_settings.pngFolder, m_settings.maskList);
    const std::string nativeTarget = NativePath(m_target);
    m_files.clear();
    m_outputs.clear();
    for (const std::string& source : m_sources) {
        m_files.append(DisplayPath(source));
        m_outputs.push_back(OutputPathFor(source, nativeTarget));
    }
    m_refusals = FindRefusedOutputs(m_sources, m_outputs);
    m_prepared = true;
    return Preparation::Ready;
}

unsigned ConversionRun::workerCount() const
{
    if (m_settings.jobs > 0)
        return m_settings.jobs;
    return static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
}

void ConversionRun::start()
{
    if (!m_prepared || m_running || m_committer.joinable())
        throw std::logic_error("ConversionRun::start: not prepared, or started twice");
    m_running = true;
    m_async = true;
    m_committer = std::thread([this] { commitAll(); });
}

RunCounts ConversionRun::exec()
{
    if (!m_prepared || m_running || m_committer.joinable())
        throw std::logic_error("ConversionRun::exec: not prepared, or started twice");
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
    const QStringList files = m_files;
    const std::vector<std::string> sources = m_sources;
    const std::vector<std::string> outputs = m_outputs;
    const QStringList refusals = m_refusals;
    const imaging::ConvertOptions options = m_settings.options;
    RunCounts counts;
    counts.listed = static_cast<int>(files.size());
    deliver([this, n = counts.listed] { emit started(n); });

    {
        OrderedPipeline pipeline(
            files.size(), workerCount(), options.memoryLimit,
            [&](std::size_t i) { return refusals[i].isEmpty() ? EstimatePeakBytes(sources[i], options.format) : 0; },
            [&](std::size_t i) {
                // A refused file is never read: its turn only reports it.
                return refusals[i].isEmpty() ? ConvertForRun(sources[i], options) : JobOutcome{JobOutcome::Kind::Skipped};
            },
            m_cancel);

        for (int i = 0; i < counts.listed; ++i) {
            if (m_cancel.load()) {
                counts.cancelled = true;
                break;
            }
            deliver([this, i, path = files[i]] { emit converting(i, path); });
            std::optional<JobOutcome> outcome = pipeline.take(i);
            if (!outcome) {
                counts.cancelled = true;
                break;
            }
            QString failure;
            switch (outcome->kind) {
            case JobOutcome::Kind::Ready: {
                const QString output = DisplayPath(outputs[i]);
                try {
                    WriteBmp(outputs[i], outcome->bytes);
                    ++counts.written;
                    deliver([this, i, output] { emit converted(i, output); });
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
                break;
            }
            case JobOutcome::Kind::Skipped:
                if (!refusals[i].isEmpty()) {
                    ++counts.refused;
                    deliver([this, i, reason = refusals[i]] { emit skipped(i, reason); });
                } else {
                    ++counts.skipped;
                    deliver([this, i, reason = SkipReason(outcome->reason)] {
                        emit skipped(i, SkipReasonText(reason));
                    });
                }
                break;
            case JobOutcome::Kind::Failed:
                failure = QString::fromStdString(outcome->message);
                break;
            }
            outcome.reset();
            pipeline.release(i);
            if (!failure.isNull()) {
                ++counts.failed;
                deliver([this, i, failure] { emit failed(i, failure); });
                if (!m_settings.keepGoing) {
                    counts.stoppedOnError = true;
                    break;
                }
            }
        }
        pipeline.stop();
    }

    m_counts = counts;
    deliver([this, counts] {
        m_running = false;
        if (m_committer.joinable())
            m_committer.join();
        emit finished(counts);
    });
}

} // namespace vexelto
