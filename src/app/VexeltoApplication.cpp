#include "app/VexeltoApplication.h"

#include "gui/HandlerBoundary.h"
#include "platform/BuildInfo.h"
#include "platform/CommandLine.h"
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
    // On Windows argv lost what its ANSI code page lacks: a folder named
    // in any other script would not open.
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!arguments[i].empty() && arguments[i][0] != '-' && StatPath(arguments[i]).exists())
            paths.push_back(arguments[i]);
    return paths;
}

} // namespace vexelto
