/*
 * Keeps the dialog seam's state in one function-local static: a queue of answers, records of the
 * dialogs answered, a callback, and a scoped flag. Dialogs call take, which answers from the
 * queue, or with the fallback while scoped. take then records the dialog and notifies the
 * callback. ScopedDialogAnswers resets the state when a test's scope begins and when it ends.
 */
#include "gui/DialogAnswers.h"

#include <QQueue>

namespace vexelto {

namespace {

struct SeamState {
    bool scoped = false;
    QQueue<QVariant> answers;
    QList<ShownDialog> shown;
    std::function<void(const ShownDialog&)> whenShown;
};

SeamState& State()
{
    static SeamState state;
    return state;
}

} // namespace

void DialogAnswers::setNextAnswer(const QVariant& answer)
{
    State().answers.enqueue(answer);
}

void DialogAnswers::setNextAnswers(std::initializer_list<QVariant> answers)
{
    for (const QVariant& answer : answers)
        setNextAnswer(answer);
}

int DialogAnswers::pendingAnswers()
{
    return int(State().answers.size());
}

std::optional<QVariant> DialogAnswers::take(ShownDialog dialog, const QVariant& fallback)
{
    SeamState& state = State();
    // The seam is off when not scoped and nothing is queued, so the dialog is shown for real and
    // not recorded. Queued answers alone switch it on: setNextAnswer(1) outside a scope answers
    // one dialog, and after that dialogs are real again.
    if (!state.scoped && state.answers.isEmpty())
        return std::nullopt;
    dialog.answered = !state.answers.isEmpty();
    const QVariant answer = dialog.answered ? state.answers.dequeue() : fallback;
    state.shown.append(std::move(dialog));
    // Called after recording, so the callback's dialog is also shown().last().
    if (state.whenShown)
        state.whenShown(state.shown.last());
    return answer;
}

void DialogAnswers::setWhenShown(std::function<void(const ShownDialog&)> whenShown)
{
    State().whenShown = std::move(whenShown);
}

const QList<ShownDialog>& DialogAnswers::shown()
{
    return State().shown;
}

ShownDialog DialogAnswers::lastShown()
{
    const QList<ShownDialog>& shown = State().shown;
    return shown.isEmpty() ? ShownDialog{} : shown.last();
}

int DialogAnswers::unansweredCount()
{
    int count = 0;
    for (const ShownDialog& dialog : State().shown)
        count += dialog.answered ? 0 : 1;
    return count;
}

void DialogAnswers::reset()
{
    // Replacing the whole state also clears the scoped flag and the callback.
    State() = SeamState{};
}

void DialogAnswers::setScoped(bool on)
{
    State().scoped = on;
}

ScopedDialogAnswers::ScopedDialogAnswers(std::initializer_list<QVariant> answers)
{
    // Reset first, so that answers or records left by an earlier test do not carry over.
    DialogAnswers::reset();
    DialogAnswers::setScoped(true);
    DialogAnswers::setNextAnswers(answers);
}

ScopedDialogAnswers::~ScopedDialogAnswers()
{
    DialogAnswers::reset();
}

} // namespace vexelto
