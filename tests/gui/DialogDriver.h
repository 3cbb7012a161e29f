#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <functional>

namespace vexelto::testing {

// Acts on the next modal dialog once its event loop runs. If the action
// leaves the dialog open, it is closed after a few seconds and the test fails,
// so a broken dialog never hangs the suite.
inline void OnNextModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] {
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is open";
            return;
        }
        action(dialog);
        QTimer::singleShot(5000, [dialog] {
            if (dialog && dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->close();
            }
        });
    });
}

// Presses a key where a person's key press would arrive: on the focused control.
inline void PressKey(QWidget* window, int key)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Whether a control can be brought into view: every scroll area around it
// is asked to show it, and then it lies whole inside each of its parents. A
// view that scrolls by itself (a tree, a list) needs only a usable part in
// view: 100 x 60 pixels, or all of it when it is smaller.
inline bool CanBeBroughtIntoView(QWidget* control)
{
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            area->ensureWidgetVisible(control, 0, 0);
    }
    const QSize needed = qobject_cast<QAbstractScrollArea*>(control) ? control->size().boundedTo(QSize(100, 60))
                                                                     : control->size();
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect shown = QRect(control->mapTo(parent, QPoint()), control->size()) & parent->rect();
        if (shown.width() < needed.width() || shown.height() < needed.height())
            return false;
    }
    return true;
}

// Top-level widgets of a class that still exist (visible or not).
template <class T>
int LiveTopLevels()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<T*>(widget) ? 1 : 0;
    return count;
}

} // namespace vexelto::testing
