/*
 * Sends vexelto-cli's text to standard output and standard error: lines for people, escaped for
 * the terminal and UTF-8 encoded; records for scripts, as NUL-ended raw fields; and a progress bar
 * on standard error that is redrawn in place. RunOutput decides on each call which of the two
 * standard-output forms comes out, so a caller can call both line and record for one event and
 * only the one that fits is written.
 */
#include "cli/CliOutput.h"

#include "engine/RunTexts.h"
#include "platform/NativePath.h"
#include "platform/Terminal.h"
#include "support/VisibleText.h"

#include <algorithm>

namespace vexelto {

void Write(std::FILE* stream, const QByteArray& bytes)
{
    WriteOut(stream, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void PrintLine(std::FILE* stream, const QString& exactText)
{
    Write(stream, EscapedForTerminal(exactText).toUtf8() + '\n');
}

void PrintError(const QString& exactText)
{
    PrintLine(stderr, QLatin1String(kProgramName) + QStringLiteral(": ") + exactText);
}

void RunOutput::line(const QString& exactText) const
{
    if (!m_quiet && !m_forScripts)
        PrintLine(stdout, exactText);
}

void RunOutput::record(std::initializer_list<std::string> fields) const
{
    // With -0, records are the only standard output; with --quiet there is none at all, not even
    // the summary record.
    if (m_quiet || !m_forScripts)
        return;
    QByteArray bytes;
    for (const std::string& field : fields)
        bytes.append(field.data(), qsizetype(field.size())).append('\0');
    Write(stdout, bytes);
}

ProgressBar::ProgressBar(bool enabled, int total)
    : m_enabled(enabled), m_total(total),
      m_clearLine(enabled ? QByteArray::fromStdString(LineEraser(stderr)) : QByteArray())
{
}

void ProgressBar::show(int done, const std::string& path)
{
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most once every 50 ms, and the first call always draws because m_drawn starts
    // empty. A skipped redraw leaves m_line as the last bar drawn, which around() then restores.
    if (m_drawn && now - *m_drawn < std::chrono::milliseconds(50))
        return;
    m_drawn = now;
    constexpr int barWidth = 24;
    // Example: 7 of 10 done gives 24*7/10 = 16 '#' and 8 '.'. A zero total draws an empty bar
    // instead of dividing by zero.
    const int filled = m_total > 0 ? barWidth * done / m_total : 0;
    const QString bar = QStringLiteral("%1 [%2%3] %4/%5 ")
                            .arg(ConvertingText(), QString(filled, u'#'), QString(barWidth - filled, u'.'))
                            .arg(done)
                            .arg(m_total);
    QString line = EscapedForTerminal(bar + ExactText(NameOf(path)));
    const int width = TerminalWidth(stderr);
    // Keeps the line below the terminal width: at 80 columns it is cut to 79 characters.
    if (line.size() >= width)
        line.truncate(std::max(0, width - 1));
    m_line = line.toUtf8();
    Write(stderr, m_clearLine + m_line);
}

void ProgressBar::clear()
{
    if (m_enabled && !m_line.isEmpty())
        Write(stderr, m_clearLine);
    m_line.clear();
}

} // namespace vexelto
