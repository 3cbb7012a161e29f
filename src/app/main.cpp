#include "app/DesktopIdentity.h"
#include "app/InfoOptions.h"
#include "app/VexeltoApplication.h"
#include "app/VexeltoMain.h"
#include "dirdialog/ShellDirDlg.h"
#include "gui/BackgroundJobs.h"
#include "gui/TranslateComponent.h"
#include "localization/LanguageSelection.h"
#include "platform/Allocator.h"
#include "platform/BuildInfo.h"
#include "platform/ProgramLocations.h"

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
    // After the application object, which takes its own options out of argv.
    const std::vector<std::string> paths = vexelto::PathArguments(argc, argv);
    if (!paths.empty())
        mainForm.openPaths(paths);
    return vexelto::BackgroundJobs::endProgram(app.exec());
}
