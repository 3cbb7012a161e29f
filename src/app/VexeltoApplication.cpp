#include "app/VexeltoApplication.h"

#include "gui/HandlerBoundary.h"
#include "platform/BuildInfo.h"
#include "platform/FileSystem.h"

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

std::vector<std::string> PathArguments(int argc, char** argv)
{
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && StatPath(argv[i]).exists())
            paths.emplace_back(argv[i]);
    return paths;
}

} // namespace vexelto
