#include "ImagingReference.h"
#include "SpngOracle.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <cstdlib>
#include <functional>

namespace {

// Calls check with every PNG file under VEXELTO_CONFORMANCE_DIR; without
// that folder there is nothing to check and the test is skipped.
void ForEachConformanceFile(const std::function<void(const QString&)>& check)
{
    const char* folder = std::getenv("VEXELTO_CONFORMANCE_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VEXELTO_CONFORMANCE_DIR is not set";
    QDirIterator it(QString::fromLocal8Bit(folder), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        check(path);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no PNG files in " << folder;
}

} // namespace

// Every reference file converts to what Qt's decoder and painter make of it.
TEST(Conformance, EveryImageMatchesQt)
{
    ForEachConformanceFile([](const QString& path) {
        try {
            vexelto::imaging::testing::ExpectMatchesQt(path.toStdString(), 0x2060C0);
        } catch (const vexelto::imaging::ImagingError& e) {
            ADD_FAILURE() << e.what();
        }
    });
}

// Our reader and libspng agree on every pixel of every reference file.
TEST(Conformance, ReaderAgreesWithSpng)
{
    ForEachConformanceFile([](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto c = vexelto::imaging::testing::CompareWithSpng(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
        EXPECT_TRUE(c.oursAccepts() && c.spngAccepts() && c.difference.empty() && !c.skipped)
            << "ours " << c.oursError << "; libspng " << c.spngError << "; " << c.difference;
    });
}
