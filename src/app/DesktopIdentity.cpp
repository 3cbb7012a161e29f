#include "app/DesktopIdentity.h"

#include "platform/BuildInfo.h"

#include <QGuiApplication>
#include <QIcon>

namespace vexelto {

void ApplyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(build::ApplicationId));
    // A PNG, not the SVG: Qt reads it without the SVG plugin.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vexelto.png")));
}

} // namespace vexelto
