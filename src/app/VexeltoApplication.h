#pragma once

#include <QApplication>

#include <string>
#include <vector>

namespace vexelto {

// The application object. Our handlers catch their own exceptions
// (gui/HandlerBoundary.h); one that still reaches the event dispatch is
// logged as the fault it is, shown like any other error, and the program
// runs on.
class VexeltoApplication : public QApplication {
    Q_OBJECT
public:
    VexeltoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Files and folders named on the command line, as a file manager passes
// them, taken as the bytes given (Qt's list of arguments is decoded text, in
// which names that are not UTF-8 would name other files); options (and what
// is not there) are left to the language set-up. Read after the application
// object has taken its own options out of argv.
std::vector<std::string> PathArguments(int argc, char** argv);

// The text logged (qCritical) for an exception that reached the event dispatch.
inline constexpr char kExceptionAtDispatch[] = "an exception passed through Qt's event dispatch";

} // namespace vexelto
