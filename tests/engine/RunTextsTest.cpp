/*
 * Checks that run texts go through the gettext catalogue before their placeholders are filled. The
 * test writes a minimal GNU .mo file into a temporary locale folder and selects it with
 * SetLocaleFolder and UseLanguage. It then compares the texts CreateTargetQuestion, FinishedText
 * and NoMatchingImagesText return.
 */
#include "engine/ConversionRun.h"
#include "engine/RunTexts.h"

#include "common/TempDir.h"
#include "localization/CatalogueLocations.h"
#include "localization/Translation.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <map>

using namespace vexelto;

namespace {

// A GNU .mo file holding the given pairs.
QByteArray MoFile(const std::map<QByteArray, QByteArray>& pairs)
{
    const quint32 n = static_cast<quint32>(pairs.size());
    // The header has seven 32-bit words (28 bytes), then the two tables of 8 bytes per pair; for n
    // = 3 the originals start at 28, the translations at 52 and the strings at 76.
    const quint32 originals = 28, translations = originals + 8 * n;
    quint32 data = translations + 8 * n;
    QByteArray tables, strings;
    auto put = [](QByteArray& to, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        to.append(b, 4);
    };
    QByteArray origTable, transTable;
    // std::map iterates in sorted key order, which a .mo file's originals need when it has no hash
    // table.
    for (const auto& [key, value] : pairs) {
        put(origTable, static_cast<quint32>(key.size()));
        put(origTable, data + static_cast<quint32>(strings.size()));
        strings += key + '\0';
    }
    for (const auto& [key, value] : pairs) {
        put(transTable, static_cast<quint32>(value.size()));
        put(transTable, data + static_cast<quint32>(strings.size()));
        strings += value + '\0';
    }
    QByteArray file;
    // The magic number, revision 0, the count, both table offsets, then hash size 0 and hash
    // offset 0.
    for (quint32 v : {0x950412deu, 0u, n, originals, translations, 0u, 0u})
        put(file, v);
    return file + origTable + transTable + strings;
}

class TranslatedRunTexts : public testing::Test {
protected:
    void TearDown() override
    {
        // Resets the locale so later tests see the English texts.
        SetLocaleFolder(QString());
        UseLanguage(QStringLiteral("C"));
    }
    TempDir locale;
};

TEST_F(TranslatedRunTexts, AreTranslatedBeforeTheirPlaceholdersAreFilled)
{
    locale.write("xx/LC_MESSAGES/default.mo",
                 MoFile({{"BMP directory: \n %s \ndoes not exist - Create?", "Ordner %s fehlt.\nAnlegen?"},
                         {"Converted:", "Fertig:"},
                         {"%u images converted!", "%u Bilder, %u!"}}));
    SetLocaleFolder(locale.path());
    UseLanguage(QStringLiteral("xx"));

    // The folder's own "%u %s" is inserted after translation and not expanded; the translation's
    // "\n" comes out as "\r\n".
    EXPECT_EQ(CreateTargetQuestion("/out/%u %s"), "Ordner /out/%u %s fehlt.\r\nAnlegen?");
    RunCounts counts;
    counts.listed = counts.written = 1;
    EXPECT_EQ(FinishedText(counts), "Fertig:");
    counts.listed = 3;
    counts.written = 2;
    // Only the translation's first %u is filled, with the written count, and the second stays as
    // it is.
    EXPECT_EQ(FinishedText(counts), "2 Bilder, %u!");
    EXPECT_EQ(NoMatchingImagesText(), "No matching images found!"); // untranslated stays English
}

} // namespace
