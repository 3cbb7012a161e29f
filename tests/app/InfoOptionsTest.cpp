/*
 * Checks that --help and --version print text and return true, and that other arguments return
 * false and print nothing.
 */
#include "app/InfoOptions.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vexelto;

TEST(InfoOptions, HelpAndVersionPrintAndAskToExit)
{
    QString text;
    QTextStream out(&text);
    EXPECT_TRUE(HandleInfoOption({"-lang:de", "--help"}, out));
    EXPECT_TRUE(text.contains("Usage:")) << text.toStdString();
    EXPECT_TRUE(text.contains("--lang=CODE"));

    text.clear();
    EXPECT_TRUE(HandleInfoOption({"--version"}, out));
    EXPECT_TRUE(text.contains(QRegularExpression("\\d+\\.\\d+"))) << text.toStdString();

    text.clear();
    // After "--", --help is no longer an option.
    EXPECT_FALSE(HandleInfoOption({"-lang:de", "--", "--help"}, out));
    EXPECT_FALSE(HandleInfoOption({}, out));
    EXPECT_TRUE(text.isEmpty());
}
