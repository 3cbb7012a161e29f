#include "app/VexeltoApplication.h"
#include "app/VexeltoMain.h"

int main(int argc, char** argv)
{
    vexelto::VexeltoApplication app(argc, argv);
    vexelto::TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
