#include "app/DesktopIdentity.h"
#include "platform/BuildInfo.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

namespace {

// The installed desktop entry is named by the application id; a window that
// names another one, or has no icon, shows up in the desktop as a stranger.
TEST(DesktopIdentity, NamesTheDesktopEntryAndGivesWindowsTheProgramIcon)
{
    vexelto::ApplyDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(vexelto::build::ApplicationId));
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));
}

} // namespace
