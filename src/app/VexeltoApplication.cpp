#include "app/VexeltoApplication.h"

#include "gui/HandlerBoundary.h"
#include "platform/BuildInfo.h"

namespace vexelto {

VexeltoApplication::VexeltoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vexelto"));
    setOrganizationName(QString::fromUtf8(build::Vendor));
}

bool VexeltoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Last resort: it has unwound through Qt's frames already.
        qCritical("%s", kExceptionAtDispatch);
        ReportHandlerException(std::current_exception());
    }
    return false;
}

} // namespace vexelto
