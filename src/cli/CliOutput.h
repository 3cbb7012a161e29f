#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>

namespace vexelto {

// vexelto-cli's output. Texts for people are exact text
// (platform/NativePath.h) and go out escaped (EscapedForTerminal), so that
// nothing a name holds acts on the terminal or passes for another name.

inline constexpr char kProgramName[] = "vexelto-cli";

void Write(std::FILE* stream, const QByteArray& bytes);
void PrintLine(std::FILE* stream, const QString& exactText);
// On standard error, after the program's name.
void PrintError(const QString& exactText);

// Standard output: lines for people, or (forScripts, -0) records, in which
// each field is raw bytes ending with a NUL byte and the keys are the same in
// every language. Quiet: neither.
class RunOutput {
public:
    RunOutput(bool forScripts, bool quiet) : m_forScripts(forScripts), m_quiet(quiet) {}
    void line(const QString& exactText) const;
    void record(std::initializer_list<std::string> fields) const;

private:
    bool m_forScripts;
    bool m_quiet;
};

// A one-line bar on a terminal (standard error), redrawn in place, at most
// every 50 ms: a run over thousands of files that are up to date must not
// wait for the terminal.
class ProgressBar {
public:
    ProgressBar(bool enabled, int total);

    // done files of the total; path (the file system's bytes) is in work.
    void show(int done, const std::string& path);
    // Clears the bar so that a message can be printed, then redraws it.
    template <typename Fn>
    void around(Fn print)
    {
        const bool drawn = m_enabled && !m_line.isEmpty();
        if (drawn)
            Write(stderr, m_clearLine);
        print();
        if (drawn)
            Write(stderr, m_line);
    }
    void clear();

private:
    bool m_enabled;
    int m_total;
    QByteArray m_clearLine;
    QByteArray m_line;
    std::optional<std::chrono::steady_clock::time_point> m_drawn;
};

} // namespace vexelto
