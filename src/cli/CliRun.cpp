/*
 * Runs the command line. It parses the arguments and answers help and version at once; otherwise
 * it sets up translation, turns the options into RunSettings and hands them to a ConversionRun.
 * Convert takes the run through its steps in order: prepareTarget, which may ask to create the BMP
 * folder; then collectFiles; then either a dry-run plan report or exec, with the run's signals
 * wired to output lines, records and the progress bar. An interrupt reaches the active run through
 * g_activeRun and cancels it. The exit status is 0 on success, 1 on any failure, 2 for unusable
 * arguments and 130 after an interrupt.
 */
#include "cli/CliRun.h"

#include "engine/ConversionRun.h"
#include "engine/FileCollection.h"
#include "engine/RunTexts.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/FileList.h"
#include "platform/Terminal.h"
#include "localization/LanguageSelection.h"
#include "localization/Translation.h"
#include "platform/BuildInfo.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/ProgramLocations.h"
#include "support/VisibleText.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

namespace vexelto {

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
// 130 is the shell's usual status for a process ended by SIGINT (128 + 2).
constexpr int exitInterrupted = 130;

int UsageError(const QString& reason)
{
    PrintError(reason);
    PrintLine(stderr, QStringLiteral("Try '%1 --help' for more information.").arg(QLatin1String(kProgramName)));
    return exitUsage;
}

QString SkippedText(const std::string& source, const QString& reason)
{
    return _("%1: skipped: %2").arg(ExactText(source), reason);
}

std::string Count(const char* key, int count)
{
    // Builds a summary field such as "failed=3". The "=" is joined to the number first, so the
    // char pointer key is added to a std::string and not to another pointer.
    return key + ("=" + std::to_string(count));
}

// Both flags are atomic because OnInterrupt reads and writes them from outside Convert's own flow.
std::atomic<ConversionRun*> g_activeRun{nullptr};
// Set by OnInterrupt. ConvertFiles checks it once the guard is in place, so a run that was already
// interrupted is cancelled before exec starts.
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
    // Turns a CR LF break in the question into a single line break on the terminal.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Write(stderr, (text + QStringLiteral(" [y/N] ")).toUtf8());
    std::string answer;
    // End of input or a read error counts as no, and so does an empty answer. Only an answer that
    // starts with y or Y counts as yes.
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// The run's settings, or the exit status of an error already reported.
std::variant<RunSettings, int> SettingsFor(const CliOptions& options)
{
    // Copies the image options one by one; then either the file list or the PNG folder decides
    // which files the run takes.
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
    // A file list takes the place of the PNG folder and the masks. The BMP folder is passed on as
    // given, even when empty, and is not resolved here.
    if (!options.filesFrom.empty()) {
        const auto text = ReadFileListText(options.filesFrom);
        if (!text)
            return UsageError(_("cannot read the file list %1").arg(ExactText(options.filesFrom)));
        settings.fileList = SplitFileList(*text, options.nullSeparated);
        settings.bmpFolder = options.bmpFolder;
        return settings;
    }
    // Resolved against the current folder and cleaned first, so the existence check and the run
    // use the same absolute path; the error message still names the folder as it was typed.
    const std::string pngFolder = AbsoluteCleanPath(options.pngFolder, CurrentFolder());
    if (StatPath(pngFolder).kind != FileStatus::Kind::Folder)
        return UsageError(_("PNG folder not found: %1").arg(ExactText(options.pngFolder)));
    settings.maskList = options.masks;
    settings.pngFolder = pngFolder;
    // An empty BMP folder means each BMP is written beside its PNG file. A BMP folder that was
    // given is passed on unresolved.
    settings.bmpFolder = options.bmpFolder.empty() ? pngFolder : options.bmpFolder;
    return settings;
}

// Reports the folders of the tree that were not searched; true when one of
// them could not be read, which makes the run fail.
bool ReportPassedFolders(const ConversionRun& run)
{
    // Every passed folder is reported, even after an unreadable one has been found; only
    // Unreadable ones make the result true.
    bool unreadable = false;
    for (const PassedFolder& folder : run.passedFolders()) {
        PrintError(PassedFolderText(folder));
        unreadable |= folder.why == PassedFolder::Why::Unreadable;
    }
    return unreadable;
}

const char* WhyKey(FilePlan::Why why)
{
    // These keys are for scripts and stay English in every language. Replaced, and any value
    // outside the three, gives "replaced".
    switch (why) {
    case FilePlan::Why::Missing:
        return "missing";
    case FilePlan::Why::Older:
        return "older";
    case FilePlan::Why::Replaced:
        break;
    }
    return "replaced";
}

void RecordPlanSummary(const RunOutput& output, int toWrite, int upToDate, int skipped, int failed)
{
    output.record({"summary", Count("would-convert", toWrite), Count("up-to-date", upToDate), Count("skipped", skipped),
                   Count("failed", failed)});
}

void RecordRunSummary(const RunOutput& output, const RunCounts& counts)
{
    // Refused files count as skipped here, as in SummaryText. not-reached appears only in a real
    // run's summary, not in the plan's.
    output.record({"summary", Count("converted", counts.written), Count("up-to-date", counts.upToDate),
                   Count("skipped", counts.skipped + counts.refused), Count("failed", counts.failed),
                   Count("not-reached", counts.notReached)});
}

// A dry run: what each file would become, nothing written.
int ReportPlan(const ConversionRun& run, const RunOutput& output, bool unreadable)
{
    // Walks nativeFiles, nativeOutputs and plan together; the three vectors share one index.
    int toWrite = 0, upToDate = 0, skipped = 0, failed = 0;
    bool refused = false;
    for (std::size_t i = 0; i < run.nativeFiles().size(); ++i) {
        const std::string& source = run.nativeFiles()[i];
        const std::string& bmp = run.nativeOutputs()[i];
        const FilePlan& plan = run.plan()[i];
        switch (plan.action) {
        case FilePlan::Action::Write:
            ++toWrite;
            output.line(PlannedWriteText(ExactText(source), ExactText(bmp), plan));
            output.record({"would-convert", source, bmp, WhyKey(plan.why)});
            break;
        // An up-to-date file prints nothing for people, only a record.
        case FilePlan::Action::UpToDate:
            ++upToDate;
            output.record({"up-to-date", source, bmp});
            break;
        case FilePlan::Action::Refused:
        case FilePlan::Action::PassOver: {
            // Refused and PassOver are both counted as skipped, but only a refusal fails the dry
            // run. A refusal's reason comes from the run; a pass-over's comes from its skip kind.
            const bool isRefused = plan.action == FilePlan::Action::Refused;
            ++skipped;
            refused |= isRefused;
            PrintError(SkippedText(source, isRefused ? run.refusal(int(i)) : SkipReasonText(plan.skip)));
            output.record({"skipped", source});
            break;
        }
        case FilePlan::Action::NotFound:
            ++failed;
            PrintError(NotFoundText(ExactText(source)));
            output.record({"failed", source});
            break;
        }
    }
    output.line(PlannedSummaryText(toWrite, upToDate));
    RecordPlanSummary(output, toWrite, upToDate, skipped, failed);
    // Example: 3 files to write and 1 passed over gives 0. A single refusal, a single file not
    // found, or an unreadable folder passed on the way gives 1.
    return refused || failed > 0 || unreadable ? exitFailed : exitOk;
}

// The last line of a run: the counts, in the old short form while nothing
// was skipped or failed.
QString SummaryText(const RunCounts& counts, const std::vector<std::string>& sources)
{
    // When wroteItsOnlyFile holds, the name of the first source follows the finished text.
    if (counts.wroteItsOnlyFile())
        return FinishedText(counts) + u' ' + ExactText(sources.front());
    // Refused files count as skipped.
    const int skipped = counts.skipped + counts.refused;
    if (skipped == 0 && counts.failed == 0)
        return FinishedText(counts);
    return _("%1 images converted, %2 already up to date, %3 skipped, %4 failed.")
        .arg(counts.written)
        .arg(counts.upToDate)
        .arg(skipped)
        .arg(counts.failed);
}

void ReportSummary(const RunCounts& counts, const std::vector<std::string>& sources, const RunOutput& output)
{
    output.line(SummaryText(counts, sources));
    RecordRunSummary(output, counts);
    // The interrupt note takes priority. The stop-on-failure note appears only when files were
    // left unreached.
    if (counts.cancelled)
        PrintError(_("interrupted: %1 images were not converted").arg(counts.notReached));
    else if (counts.stoppedOnError && counts.notReached > 0)
        PrintError(_("stopped at the first failure: %1 more images were not converted (--keep-going goes on after a "
                     "failure)")
                       .arg(counts.notReached));
}

// Each file's line once its outcome is known: written files on standard
// output (replaced by the bar on a terminal), the others on standard error.
RunCounts ConvertFiles(ConversionRun& run, const CliOptions& options, const RunOutput& output)
{
    const std::vector<std::string>& sources = run.nativeFiles();
    const std::vector<std::string>& outputs = run.nativeOutputs();
    // The bar needs a terminal on standard error and no --quiet. When standard error is not a
    // terminal, listFiles instead gives each converted file its own line on standard output.
    ProgressBar bar(!options.quiet && IsTerminal(stderr), static_cast<int>(sources.size()));
    const bool listFiles = !IsTerminal(stderr);
    int done = 0;
    // done counts the files that have an outcome. Each outcome handler (converted, up to date,
    // skipped, failed) calls advance once, and warnings do not call it.
    auto advance = [&](int index) { bar.show(++done, sources[std::size_t(index)]); };
    // A skipped or failed file prints its message with the bar lifted, records its key, then
    // advances.
    auto report = [&](int index, const char* key, const QString& error) {
        bar.around([&] { PrintError(error); });
        output.record({key, sources[std::size_t(index)]});
        advance(index);
    };
    // A file that starts converting redraws the bar with the current count and its own name; done
    // is raised only when its outcome arrives.
    QObject::connect(&run, &ConversionRun::converting,
                     [&](int index, const QString&) { bar.show(done, sources[std::size_t(index)]); });
    QObject::connect(&run, &ConversionRun::converted, [&](int index, const QString&) {
        const std::string& source = sources[std::size_t(index)];
        if (listFiles)
            output.line(ConvertingText() + u' ' + ExactText(source));
        output.record({"converted", source, outputs[std::size_t(index)]});
        advance(index);
    });
    QObject::connect(&run, &ConversionRun::upToDate, [&](int index) {
        output.record({"up-to-date", sources[std::size_t(index)], outputs[std::size_t(index)]});
        advance(index);
    });
    QObject::connect(&run, &ConversionRun::skipped, [&](int index, const QString& reason) {
        report(index, "skipped", SkippedText(sources[std::size_t(index)], reason));
    });
    QObject::connect(&run, &ConversionRun::failed,
                     [&](int index, const QString& message) { report(index, "failed", message); });
    // A warning does not finish a file, so it neither records anything nor advances.
    QObject::connect(&run, &ConversionRun::warned, [&](int, const QString& message) {
        bar.around([&] { PrintError(message); });
    });

    // The run is published before the guard is installed and withdrawn only after the guard ends,
    // so whenever the guard can call OnInterrupt, g_activeRun points at this run.
    g_activeRun.store(&run);
    RunCounts counts;
    {
        InterruptGuard guard(OnInterrupt);
        // An interrupt that is already flagged cancels the run before exec starts.
        if (g_interrupted.load())
            run.cancel();
        counts = run.exec();
    }
    g_activeRun.store(nullptr);
    // Erases the bar before the summary is printed.
    bar.clear();
    return counts;
}

int Convert(const CliOptions& options)
{
    auto settings = SettingsFor(options);
    if (const int* status = std::get_if<int>(&settings))
        return *status;
    ConversionRun run(std::get<RunSettings>(settings));
    const RunOutput output(options.nullSeparated, options.quiet);
    // Standard input that held the file list cannot answer a question.
    const bool canAsk = options.filesFrom != "-" && IsTerminal(stdin) && IsTerminal(stderr);
    // Called when the BMP folder has to be created. --yes answers yes without asking; otherwise
    // the question is asked only when canAsk holds, and no question or no answer means no.
    run.setConfirmCreate([&](const QString&, const QString&) {
        if (options.yes)
            return true;
        return canAsk && AskOnTerminal(CreateTargetQuestion(EscapedForTerminal(ExactText(run.nativeTarget()))));
    });

    ConversionRun::Preparation preparation;
    // prepareTarget may throw. Its message is shown with the target folder, and the run ends with
    // status 1.
    try {
        preparation = run.prepareTarget();
    } catch (const std::exception& e) {
        PrintError(ExactText(e.what()) + QStringLiteral(": '%1'").arg(ExactText(run.nativeTarget())));
        return exitFailed;
    }
    const QString target = ExactText(run.nativeTarget());
    switch (preparation) {
    // Returns 0 without printing anything.
    case ConversionRun::Preparation::NothingToDo:
        return exitOk;
    case ConversionRun::Preparation::Declined:
        // The message tells apart a user who said no from one who could not be asked; only the
        // second suggests --yes.
        if (canAsk || options.yes)
            PrintError(_("BMP folder not created: %1").arg(target));
        else
            PrintError(_("BMP folder does not exist: %1 (use --yes to create it)").arg(target));
        return exitFailed;
    case ConversionRun::Preparation::TargetNotCreated:
        PrintError(TargetNotCreatedText(target, run.targetError()));
        return exitFailed;
    case ConversionRun::Preparation::Ready:
        break;
    }
    // Files are collected only once the target is ready. A folder that cannot be read here ends
    // the whole run, while folders passed over are reported just below.
    try {
        run.collectFiles();
    } catch (const FolderReadError& e) {
        PrintError(FolderUnreadableText(ExactText(e.folder()), e.error()));
        return exitFailed;
    }

    const bool unreadable = ReportPassedFolders(run);
    // Even with no matching files, a summary record with zero counts is written, so scripts get a
    // summary here too.
    if (run.files().isEmpty()) {
        output.line(NoMatchingImagesText());
        if (options.dryRun)
            RecordPlanSummary(output, 0, 0, 0, 0);
        else
            RecordRunSummary(output, RunCounts{});
        return unreadable ? exitFailed : exitOk;
    }
    if (options.dryRun)
        return ReportPlan(run, output, unreadable);
    const RunCounts counts = ConvertFiles(run, options, output);
    ReportSummary(counts, run.nativeFiles(), output);
    if (counts.cancelled)
        return exitInterrupted;
    // A cancelled run has already returned 130 above, before any failures are weighed.
    return counts.failed > 0 || counts.refused > 0 || unreadable ? exitFailed : exitOk;
}

} // namespace

int RunCli(int argc, char** argv)
{
    // The application object is created first and lives until RunCli returns, through the whole
    // conversion.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kProgramName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version));

    const CliParse parse = ParseCliArguments(CliArguments(ProgramArguments(argc, argv)));
    if (!parse.options)
        return UsageError(parse.error);
    const CliOptions& options = *parse.options;
    switch (options.action) {
    case CliOptions::Action::ShowHelp:
        // Help and version return before program locations and translation are set up.
        Write(stdout, CliHelpText().toUtf8());
        return exitOk;
    case CliOptions::Action::ShowVersion:
        Write(stdout, QStringLiteral("%1 %2\n").arg(QLatin1String(kProgramName), QString::fromLatin1(build::Version)).toUtf8());
        return exitOk;
    case CliOptions::Action::Convert:
        break;
    }
    // Same language rules as the window (command line, language settings
    // file, desktop language), and the window's language settings file.
    InitProgramLocations();
    QStringList languageArguments;
    // An empty language passes no argument, which leaves the choice to the settings file and the
    // desktop language.
    if (!options.language.isEmpty())
        languageArguments << QStringLiteral("--lang=") + options.language;
    InitTranslation(QString::fromUtf8(build::Vendor), QStringLiteral("vexelto.cfg"), ProgramTextDomains(),
                    languageArguments);
    return Convert(options);
}

} // namespace vexelto
