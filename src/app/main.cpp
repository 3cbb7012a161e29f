#include "app/DesktopIdentity.h"
#include "app/InfoOptions.h"
#include "app/VexeltoApplication.h"
#include "app/VexeltoMain.h"
#include "dirdialog/ShellDirDlg.h"
#include "gui/TranslateComponent.h"
#include "localization/LanguageSelection.h"
#include "platform/Allocator.h"
#include "platform/BuildInfo.h"
#include "platform/ProgramLocations.h"

#include <QFileInfo>

namespace {

// Files and folders named on the command line, as a file manager passes
// them; options (and what is not there) are left to the language set-up.
QStringList PathArguments(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith(u'-') && QFileInfo::exists(argument))
            paths << argument;
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    vexelto::LimitAllocatorArenas();
    vexelto::InitProgramLocations();
    if (vexelto::HandleInfoOption(argc, argv))
        return 0;
    vexelto::TP_GlobalIgnoreClass("QFont");
    vexelto::VexeltoApplication app(argc, argv);
    vexelto::ApplyDesktopIdentity();
    // After the application object: the translator is installed on it.
    vexelto::InitTranslation(QString::fromUtf8(vexelto::build::Vendor), QString(),
                             vexelto::ProgramTextDomains());
    vexelto::TMainForm mainForm;
    // The one directory dialog, hidden until a folder button needs it; it
    // keeps its history of confirmed folders until the program ends.
    vexelto::TShellDirDialog shellDirDialog(&mainForm);
    mainForm.setDirectoryDialog(&shellDirDialog);
    mainForm.show();
    const QStringList paths = PathArguments(QCoreApplication::arguments());
    if (!paths.isEmpty())
        mainForm.openPaths(paths);
    return app.exec();
}
