#include "cli/CliRun.h"

#include "engine/ConversionRun.h"
#include "engine/RunTexts.h"
#include "cli/CliOptions.h"
#include "cli/FileList.h"
#include "platform/Terminal.h"
#include "localization/LanguageSelection.h"
#include "localization/Translation.h"
#include "platform/BuildInfo.h"
#include "platform/ProgramLocations.h"
#include "support/PathUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <iostream>
#include <string>
#include <variant>

namespace vexelto {

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitInterrupted = 130;

const char* const programName = "vexelto-cli";

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void PrintError(const QString& text)
{
    Print(stderr, QStringLiteral("%1: %2\n").arg(QLatin1String(programName), text));
}

int UsageError(const QString& reason)
{
    PrintError(reason);
    Print(stderr, QStringLiteral("Try '%1 --help' for more information.\n").arg(QLatin1String(programName)));
    return exitUsage;
}

// A one-line bar on a terminal, redrawn in place, at most every 50 ms: a
// run over thousands of files that are up to date must not wait for the terminal.
class ProgressBar {
public:
    ProgressBar(bool enabled, int total) : m_enabled(enabled), m_total(total) {}

    void show(int done, const QString& path)
    {
        if (!m_enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_drawn && now - *m_drawn < std::chrono::milliseconds(50))
            return;
        m_drawn = now;
        const int width = TerminalWidth(stderr);
        constexpr int barWidth = 24;
        const int filled = m_total > 0 ? barWidth * done / m_total : 0;
        QString line = QStringLiteral("%1 [%2%3] %4/%5 ")
                           .arg(ConvertingText(), QString(filled, u'#'), QString(barWidth - filled, u'.'))
                           .arg(done)
                           .arg(m_total);
        line += QFileInfo(path).fileName();
        if (line.size() >= width)
            line.truncate(std::max(0, width - 1));
        m_line = line;
        Print(stderr, QStringLiteral("\r\x1b[K") + line);
    }
    // Clears the bar so that a message can be printed, then redraws it.
    template <typename Fn>
    void around(Fn print)
    {
        if (m_enabled && !m_line.isEmpty())
            Print(stderr, QStringLiteral("\r\x1b[K"));
        print();
        if (m_enabled && !m_line.isEmpty())
            Print(stderr, m_line);
    }
    void clear()
    {
        if (m_enabled && !m_line.isEmpty())
            Print(stderr, QStringLiteral("\r\x1b[K"));
        m_line.clear();
    }

private:
    bool m_enabled;
    int m_total;
    QString m_line;
    std::optional<std::chrono::steady_clock::time_point> m_drawn;
};

std::atomic<ConversionRun*> g_activeRun{nullptr};
std::atomic<bool> g_interrupted{false};

void OnInterrupt()
{
    g_interrupted.store(true);
    if (ConversionRun* run = g_activeRun.load())
        run->cancel();
}

bool AskOnTerminal(const QString& question)
{
    QString text = question;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Print(stderr, text + QStringLiteral(" [y/N] "));
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// The run's settings, or the exit status of an error already reported.
std::variant<RunSettings, int> SettingsFor(const CliOptions& options)
{
    RunSettings settings;
    settings.options.background = options.background;
    settings.options.format = options.format;
    settings.options.dither = options.dither;
    settings.options.alpha = options.alpha;
    settings.options.topDown = options.topDown;
    settings.options.memoryLimit = options.maxMemory;
    settings.jobs = options.jobs;
    settings.keepGoing = options.keepGoing;
    settings.recursive = options.recursive;
    settings.newerOnly = options.newer;
    settings.dryRun = options.dryRun;
    if (!options.filesFrom.isEmpty()) {
        const auto text = ReadFileListText(options.filesFrom);
        if (!text)
            return UsageError(_("cannot read the file list %1").arg(options.filesFrom));
        settings.fileList = SplitFileList(*text, options.nullSeparated);
        settings.bmpFolder = options.bmpFolder;
        return settings;
    }
    const QString pngFolder = QDir::cleanPath(QDir::current().absoluteFilePath(options.pngFolder));
    if (!FolderExists(pngFolder))
        return UsageError(_("PNG folder not found: %1").arg(options.pngFolder));
    settings.maskList = options.masks;
    settings.pngFolder = pngFolder;
    settings.bmpFolder = options.bmpFolder.isEmpty() ? pngFolder : options.bmpFolder;
    return settings;
}

// Reports the folders of the tree that were not searched; true when one of
// them could not be read, which makes the run fail.
bool ReportPassedFolders(const ConversionRun& run)
{
    bool unreadable = false;
    for (const PassedFolder& folder : run.passedFolders()) {
        PrintError(PassedFolderText(folder));
        unreadable |= folder.why == PassedFolder::Why::Unreadable;
    }
    return unreadable;
}

// A dry run: what each file would become, nothing written.
int ReportPlan(const ConversionRun& run, const CliOptions& options, bool unreadable)
{
    int toWrite = 0, upToDate = 0, refused = 0;
    const QStringList& files = run.files();
    for (int i = 0; i < int(files.size()); ++i) {
        const FilePlan& plan = run.plan()[std::size_t(i)];
        switch (plan.action) {
        case FilePlan::Action::Write:
            ++toWrite;
            if (!options.quiet)
                Print(stdout, PlannedWriteText(files.at(i), run.output(i), plan) + u'\n');
            break;
        case FilePlan::Action::UpToDate:
            ++upToDate;
            break;
        case FilePlan::Action::Refused:
            ++refused;
            PrintError(_("%1: skipped: %2").arg(files.at(i), run.refusal(i)));
            break;
        case FilePlan::Action::PassOver:
            PrintError(_("%1: skipped: %2").arg(files.at(i), SkipReasonText(plan.skip)));
            break;
        }
    }
    if (!options.quiet)
        Print(stdout, PlannedSummaryText(toWrite, upToDate) + u'\n');
    return refused > 0 || unreadable ? exitFailed : exitOk;
}

int Convert(const CliOptions& options)
{
    auto settings = SettingsFor(options);
    if (const int* status = std::get_if<int>(&settings))
        return *status;
    ConversionRun run(std::get<RunSettings>(settings));
    // Standard input that held the file list cannot answer a question.
    const bool canAsk = options.filesFrom != u"-" && IsTerminal(stdin) && IsTerminal(stderr);
    run.setConfirmCreate([&](const QString& question, const QString&) {
        if (options.yes)
            return true;
        return canAsk && AskOnTerminal(question);
    });

    ConversionRun::Preparation preparation;
    try {
        preparation = run.prepare();
    } catch (const std::exception& e) {
        PrintError(QString::fromUtf8(e.what()) + QStringLiteral(": '%1'").arg(run.target()));
        return exitFailed;
    }
    switch (preparation) {
    case ConversionRun::Preparation::NothingToDo:
        return exitOk;
    case ConversionRun::Preparation::Declined:
        if (canAsk || options.yes)
            PrintError(_("BMP folder not created: %1").arg(run.target()));
        else
            PrintError(_("BMP folder does not exist: %1 (use --yes to create it)").arg(run.target()));
        return exitFailed;
    case ConversionRun::Preparation::TargetNotCreated:
        PrintError(_("cannot create the BMP folder %1").arg(run.target()));
        return exitFailed;
    case ConversionRun::Preparation::Ready:
        break;
    }

    const bool unreadable = ReportPassedFolders(run);
    const QStringList& files = run.files();
    if (files.isEmpty()) {
        if (!options.quiet)
            Print(stdout, NoMatchingImagesText() + u'\n');
        return unreadable ? exitFailed : exitOk;
    }
    if (options.dryRun)
        return ReportPlan(run, options, unreadable);

    ProgressBar bar(!options.quiet && IsTerminal(stderr), static_cast<int>(files.size()));
    const bool listFiles = !options.quiet && !IsTerminal(stderr);
    int done = 0;
    QObject::connect(&run, &ConversionRun::converting, [&](int, const QString& path) {
        bar.show(done, path);
        if (listFiles)
            Print(stdout, ConvertingText() + u' ' + path + u'\n');
    });
    auto advance = [&](int index) { bar.show(++done, files.at(index)); };
    QObject::connect(&run, &ConversionRun::converted, [&](int index, const QString&) { advance(index); });
    QObject::connect(&run, &ConversionRun::upToDate, [&](int index) { advance(index); });
    QObject::connect(&run, &ConversionRun::skipped, [&](int index, const QString& reason) {
        bar.around([&] { PrintError(_("%1: skipped: %2").arg(files.at(index), reason)); });
        advance(index);
    });
    QObject::connect(&run, &ConversionRun::failed, [&](int index, const QString& message) {
        bar.around([&] { PrintError(message); });
        advance(index);
    });
    QObject::connect(&run, &ConversionRun::warned, [&](int, const QString& message) {
        bar.around([&] { PrintError(message); });
    });

    g_activeRun.store(&run);
    RunCounts counts;
    {
        InterruptGuard guard(OnInterrupt);
        if (g_interrupted.load())
            run.cancel();
        counts = run.exec();
    }
    g_activeRun.store(nullptr);
    bar.clear();

    if (!options.quiet) {
        QString summary = FinishedText(counts);
        if (counts.wroteItsOnlyFile())
            summary += u' ' + files.first();
        Print(stdout, summary + u'\n');
    }
    if (counts.cancelled) {
        PrintError(_("interrupted"));
        return exitInterrupted;
    }
    return counts.failed > 0 || counts.refused > 0 || unreadable ? exitFailed : exitOk;
}

} // namespace

int RunCli(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(programName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version));

    const CliParse parse = ParseCliArguments(QCoreApplication::arguments());
    if (!parse.options)
        return UsageError(parse.error);
    const CliOptions& options = *parse.options;
    switch (options.action) {
    case CliOptions::Action::ShowHelp:
        Print(stdout, CliHelpText());
        return exitOk;
    case CliOptions::Action::ShowVersion:
        Print(stdout, QStringLiteral("%1 %2\n").arg(QLatin1String(programName), QString::fromLatin1(build::Version)));
        return exitOk;
    case CliOptions::Action::Convert:
        break;
    }
    // Same language rules as the window (command line, language settings
    // file, desktop language), and the window's language settings file.
    InitProgramLocations();
    QStringList languageArguments;
    if (!options.language.isEmpty())
        languageArguments << QStringLiteral("--lang=") + options.language;
    InitTranslation(QString::fromUtf8(build::Vendor), QStringLiteral("vexelto.cfg"), ProgramTextDomains(),
                    languageArguments);
    return Convert(options);
}

} // namespace vexelto
