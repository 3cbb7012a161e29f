#include "app/InfoOptions.h"
#include "app/VexeltoApplication.h"
#include "app/VexeltoMain.h"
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
    // After the application object: the translator is installed on it.
    vexelto::InitTranslation(QString::fromUtf8(vexelto::build::Vendor), QString(),
                             vexelto::ProgramTextDomains());
    vexelto::TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
