#pragma once

#include <QApplication>
#include <functional>

namespace vexelto {

// The application object. An exception that an event handler lets out is
// caught once, here at the event dispatch boundary, and its message shown as
// an error; the program keeps running.
class VexeltoApplication : public QApplication {
    Q_OBJECT
public:
    using ErrorReporter = std::function<void(const QString& message)>;

    VexeltoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Replaces how an uncaught error is shown (default: the error message
    // dialog); tests may install their own.
    static void setErrorReporter(ErrorReporter reporter);
    static void reportError(const QString& message);
};

} // namespace vexelto
