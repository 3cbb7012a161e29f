#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <optional>

namespace vexelto {

// What a modal dialog would have shown, as recorded by the "next answer" seam.
struct ShownDialog {
    QString kind;            // "message", "option", or the name another module gives
    int type = -1;           // dialog type (warning 0 … custom 4) where there is one
    QString title;           // the caption the window would carry
    QString text;            // the message or prompt
    QStringList buttons;     // button captions, left to right
    QString option;          // caption of an extra check box, empty when none
    bool optionChecked = false;  // whether that box would start ticked
    int focusedButton = -1;  // index into buttons of the button with the focus
    bool answered = false;   // false when no answer was queued (the fallback was used)
    QVariantMap details;     // further arguments of a dialog of another module, by name
};

// Test seam of every modal dialog of the program: while answers are queued or
// a ScopedDialogAnswers lives, a dialog records what it would show and returns
// the next queued answer at once instead of waiting for a person. Without
// either, dialogs are shown for real and nothing is recorded.
class DialogAnswers {
public:
    static void setNextAnswer(const QVariant& answer);
    static void setNextAnswers(std::initializer_list<QVariant> answers);
    static int pendingAnswers();

    // Called by a dialog before it shows itself. Returns the answer to use in
    // place of showing: the next queued one, or `fallback` when the seam is on
    // but nothing is queued (a test never blocks on a forgotten answer).
    // Returns nothing when the dialog must be shown for real.
    static std::optional<QVariant> take(ShownDialog dialog, const QVariant& fallback);

    // Called with each dialog the seam answers, before its answer is given:
    // a test can change the world while a question is "on the screen".
    static void setWhenShown(std::function<void(const ShownDialog&)> whenShown);

    static const QList<ShownDialog>& shown();
    static ShownDialog lastShown();  // an empty record when nothing was shown
    static int unansweredCount();

    // Forgets queued answers and records and switches the seam off.
    static void reset();

private:
    friend class ScopedDialogAnswers;
    static void setScoped(bool on);
};

// Switches the seam on for a test's scope, with optional first answers, and
// resets it on both ends.
class ScopedDialogAnswers {
public:
    explicit ScopedDialogAnswers(std::initializer_list<QVariant> answers = {});
    ~ScopedDialogAnswers();
    ScopedDialogAnswers(const ScopedDialogAnswers&) = delete;
    ScopedDialogAnswers& operator=(const ScopedDialogAnswers&) = delete;
};

} // namespace vexelto
