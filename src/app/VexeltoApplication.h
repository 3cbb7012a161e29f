#pragma once

#include <QApplication>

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

// The text logged (qCritical) for an exception that reached the event dispatch.
inline constexpr char kExceptionAtDispatch[] = "an exception passed through Qt's event dispatch";

} // namespace vexelto
