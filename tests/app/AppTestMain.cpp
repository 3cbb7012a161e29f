#include "app/VexeltoApplication.h"

#include "gui/BackgroundJobs.h"

#include <gtest/gtest.h>

#include <QFont>

#include <cstring>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// An exception that reached Qt's event dispatch unwound through Qt's own
// frames: a handler of ours failed to catch it. That fails the running test.
void FailOnExceptionAtDispatch(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg && message == QLatin1String(vexelto::kExceptionAtDispatch))
        ADD_FAILURE() << "an exception left a handler and crossed Qt's frames";
    g_previousHandler(type, context, message);
}

} // namespace

// This suite runs under the program's own application object, so its event
// dispatch boundary is the one under test.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // The offscreen plugin's "Sans Serif" is not a Windows font: the windows
    // plugin's message font (Tahoma on wine) lays the widgets out as users see them.
    QFont::insertSubstitution(QStringLiteral("Sans Serif"), QStringLiteral("Tahoma"));
#endif
    vexelto::VexeltoApplication app(argc, argv);
    g_previousHandler = qInstallMessageHandler(FailOnExceptionAtDispatch);
    ::testing::InitGoogleTest(&argc, argv);
    return vexelto::BackgroundJobs::endProgram(RUN_ALL_TESTS());
}
