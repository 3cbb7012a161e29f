#include "app/VexeltoMain.h"

namespace vexelto {

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vexelto"));
    resize(DesignedClientSize);
}

} // namespace vexelto
