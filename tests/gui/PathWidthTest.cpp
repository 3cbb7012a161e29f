/*
 * Checks ShortenPathToWidth against real font metrics: given the width of ".../img.png", the
 * native path shrinks to exactly that, and given its own width, it comes back whole.
 */
#include "gui/PathWidth.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>

using namespace vexelto;

TEST(PathWidth, ShortenPathToWidthMeasuresWithAFont)
{
    const QFontMetrics metrics(QApplication::font());
    // Shortened at the system's own delimiter.
    const QString path = QDir::toNativeSeparators("/home/me/Pictures/img.png");
    const QString fits = QDir::toNativeSeparators(".../img.png");
    EXPECT_EQ(ShortenPathToWidth(path, metrics, metrics.horizontalAdvance(fits)), fits);
    EXPECT_EQ(ShortenPathToWidth(path, metrics, metrics.horizontalAdvance(path)), path);
}
