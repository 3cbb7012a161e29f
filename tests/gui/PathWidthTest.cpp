#include "gui/PathWidth.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

using namespace vexelto;

TEST(PathWidth, ShortenPathToWidthMeasuresWithAFont)
{
    const QFontMetrics metrics(QApplication::font());
    const QString path = "/home/me/Pictures/img.png";
    const QString fits = ".../img.png";
    EXPECT_EQ(ShortenPathToWidth(path, metrics, metrics.horizontalAdvance(fits)), fits);
    EXPECT_EQ(ShortenPathToWidth(path, metrics, metrics.horizontalAdvance(path)), path);
}
