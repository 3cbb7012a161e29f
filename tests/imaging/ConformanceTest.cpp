#include "ImagingReference.h"
#include "SpngOracle.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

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

// Our reader and libspng agree on every pixel of every reference file.
TEST(Conformance, ReaderAgreesWithSpng)
{
    const char* folder = std::getenv("VEXELTO_CONFORMANCE_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VEXELTO_CONFORMANCE_DIR is not set";
    QDirIterator it(QString::fromLocal8Bit(folder), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        const auto c = vexelto::imaging::testing::CompareWithSpng(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
        EXPECT_TRUE(c.oursAccepts() && c.spngAccepts() && c.difference.empty() && !c.skipped)
            << file.fileName().toStdString() << ": ours " << c.oursError << "; libspng " << c.spngError << "; "
            << c.difference;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no PNG files in " << folder;
}
