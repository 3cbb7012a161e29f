#include "ImagingReference.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <cstdlib>

// The differential check over a folder of reference PNG files, named by
// VEXELTO_CONFORMANCE_DIR; without it there is nothing to check.
TEST(Conformance, EveryImageMatchesQt)
{
    const char* folder = std::getenv("VEXELTO_CONFORMANCE_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VEXELTO_CONFORMANCE_DIR is not set";
    QDirIterator it(QString::fromLocal8Bit(folder), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        SCOPED_TRACE(path);
        try {
            vexelto::imaging::testing::ExpectMatchesQt(path, 0x2060C0);
        } catch (const vexelto::imaging::ImagingError& e) {
            ADD_FAILURE() << e.what();
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no PNG files in " << folder;
}
