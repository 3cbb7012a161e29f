#include "app/VexeltoApplication.h"

#include "gui/MessageDialogs.h"
#include "platform/BuildInfo.h"

#include <exception>

namespace vexelto {
namespace {

void showErrorBox(const QString& message)
{
    ErrorDialog(message);
}

VexeltoApplication::ErrorReporter& errorReporter()
{
    static VexeltoApplication::ErrorReporter reporter = showErrorBox;
    return reporter;
}

} // namespace

VexeltoApplication::VexeltoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vexelto"));
    setOrganizationName(QString::fromUtf8(build::Vendor));
}

bool VexeltoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
    return false;
}

void VexeltoApplication::setErrorReporter(ErrorReporter reporter)
{
    errorReporter() = reporter ? std::move(reporter) : ErrorReporter(showErrorBox);
}

void VexeltoApplication::reportError(const QString& message)
{
    errorReporter()(message);
}

} // namespace vexelto
