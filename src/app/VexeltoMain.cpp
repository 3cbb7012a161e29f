#include "app/VexeltoMain.h"

#include "gui/TranslateComponent.h"

namespace vexelto {

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vexelto"));
    resize(DesignedClientSize);
    TranslateComponent(this);
}

} // namespace vexelto
