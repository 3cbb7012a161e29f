/*
 * Checks run-time translation. Catalogues written by the fixture are looked up per domain: an id
 * with \r\n matches a catalogue id with \n, and the answer gets \r\n back. A full language code
 * falls back to its first two letters, and an empty code takes LANG. A damaged file leaves texts
 * English, and a file on disk wins over a catalogue compiled into a Qt resource. Candidate paths
 * are listed in a fixed order.
 */
#include "common/CatalogueFixture.h"

#include "localization/CatalogueLocations.h"
#include "localization/CatalogueTranslator.h"
#include "localization/Translation.h"
#include "platform/ProgramLocations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>

using namespace vexelto;

namespace {

// Codes no real catalogue uses, so compiled-in catalogues never answer here.
constexpr char Lang[] = "xq";

class Translation : public ::testing::Test {
protected:
    // Resets to "zz", for which no test adds a catalogue, so the next test starts from
    // untranslated texts.
    void TearDown() override { UseLanguage("zz"); }
    LocaleFixture locale;
};

TEST_F(Translation, LooksUpDefaultAndNamedDomainsWithCrLf)
{
    locale.add(Lang, "default",
               {{"Converted:", "Konvertiert:"},
                {"BMP directory: \n %s \ndoes not exist - Create?",
                 "BMP-Verzeichnis: \n %s \nnicht vorhanden - Erstellen?"}});
    locale.add(Lang, "dialogs", {{"Could not create directory:\n%s!",
                                  "Verzeichnis:\n%s\nkonnte nicht erstellt werden!"}});
    UseLanguage(Lang);

    EXPECT_EQ(_("Converted:"), "Konvertiert:");
    // The catalogue holds this id with bare \n. The call with \r\n still finds it, and every \n in
    // the answer comes back as \r\n.
    EXPECT_EQ(_(QString("BMP directory: \r\n %s \r\ndoes not exist - Create?")),
              "BMP-Verzeichnis: \r\n %s \r\nnicht vorhanden - Erstellen?");
    EXPECT_EQ(vexelto::dgettext("dialogs", "Could not create directory:\r\n%s!"),
              "Verzeichnis:\r\n%s\r\nkonnte nicht erstellt werden!");
    // Each domain has its own catalogue.
    EXPECT_EQ(vexelto::dgettext("dialogs", "Converted:"), "Converted:");
    // Untranslated texts come back exactly as passed, breaks included.
    EXPECT_EQ(_("No entry:\r\nhere"), "No entry:\r\nhere");
    EXPECT_EQ(_(""), "");
    // A domain without a catalogue stays English.
    EXPECT_EQ(vexelto::dgettext("units", "Version"), "Version");
}

TEST_F(Translation, FindsCatalogueByFullCodeThenFirstTwoLetters)
{
    locale.add(Lang, "default", {{"Quit", "short code"}});
    locale.add(QString(Lang) + "_AT", "default", {{"Quit", "full code"}});

    // The encoding suffix is dropped, so the code becomes xq_AT, and the xq_AT catalogue answers
    // before the xq one.
    UseLanguage(QString(Lang) + "_AT.UTF-8");
    EXPECT_EQ(CurrentLanguage(), QString(Lang) + "_AT");
    EXPECT_EQ(_("Quit"), "full code");

    // No xq_CH catalogue exists, so the two-letter xq catalogue answers.
    UseLanguage(QString(Lang) + "_CH");
    EXPECT_EQ(_("Quit"), "short code");

    UseLanguage("zz");
    EXPECT_EQ(_("Quit"), "Quit");
}

TEST_F(Translation, EmptyCodeTakesLangFromEnvironment)
{
    locale.add(Lang, "default", {{"Quit", "Ende"}});
    // Both the encoding and the @modifier are dropped from LANG, as the expected xq_DE shows.
    ScopedEnv lang("LANG", QByteArray(Lang) + "_DE.UTF-8@euro");
    UseLanguage(QString());
    EXPECT_EQ(CurrentLanguage(), QString(Lang) + "_DE");
    EXPECT_EQ(_("Quit"), "Ende");
}

TEST_F(Translation, DamagedCatalogueLeavesTextsEnglish)
{
    QDir().mkpath(locale.folder() + "/" + Lang + "/LC_MESSAGES");
    QFile file(locale.folder() + "/" + Lang + "/LC_MESSAGES/default.mo");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Keeps only the first 40 bytes of a valid file: the 28-byte header is there, but the
    // descriptor tables are cut short. The whole catalogue is therefore refused, and Quit stays
    // English.
    file.write(CompileCatalogue(PoText({{"Quit", "Ende"}})).left(40));
    file.close();
    UseLanguage(Lang);
    EXPECT_EQ(_("Quit"), "Quit");
}

#ifndef _WIN32 // the Windows build of Qt has no rcc of its own to run
// Builds a binary Qt resource holding locale/<code>/LC_MESSAGES/<domain>.mo.
QString makeResource(const TempDir& dir, const QString& code, const QString& domain,
                     const Entries& entries)
{
    // The resource path has the same layout as on disk, so the registered resource answers at
    // :/locale/<code>/LC_MESSAGES/<domain>.mo.
    const QString relative = "locale/" + code + "/LC_MESSAGES/" + domain + ".mo";
    dir.write(relative, CompileCatalogue(PoText(entries)));
    const QString qrc = dir.write("cat.qrc", ("<RCC><qresource prefix=\"/\"><file>" + relative
                                              + "</file></qresource></RCC>")
                                                 .toUtf8());
    const QString rcc = dir.file("cat.rcc");
    QProcess tool;
    tool.start(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/rcc",
               {"-binary", "-o", rcc, qrc});
    // An empty result means rcc could not be run or failed. The test turns that into a failed
    // assertion.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QString();
    return rcc;
}

TEST_F(Translation, CompiledInCatalogueAnswersUntilAFileOnDiskReplacesIt)
{
    TempDir dir;
    const QString rcc = makeResource(dir, Lang, "default", {{"Quit", "from resource"}});
    ASSERT_FALSE(rcc.isEmpty()) << "rcc failed";
    ASSERT_TRUE(QResource::registerResource(rcc));

    UseLanguage(Lang);
    EXPECT_EQ(_("Quit"), "from resource");

    locale.add(Lang, "default", {{"Quit", "from disk"}});
    // The language is set again after the file is added, so that the new file on disk is looked
    // for.
    UseLanguage(Lang);
    EXPECT_EQ(_("Quit"), "from disk");
    // Unregistered so that later tests no longer see the xq resource.
    QResource::unregisterResource(rcc);
}
#endif

TEST(CatalogueLocations, CandidatesStayInsideTheLocaleFolder)
{
    // Each folder on disk is paired with the same path in the resource tree, the full code first
    // and then its two-letter form.
    SetLocaleFolder("/opt/v/locale");
    EXPECT_EQ(CatalogueCandidates("de_DE", "units"),
              QStringList({"/opt/v/locale/de_DE/LC_MESSAGES/units.mo",
                           ":/locale/de_DE/LC_MESSAGES/units.mo",
                           "/opt/v/locale/de/LC_MESSAGES/units.mo",
                           ":/locale/de/LC_MESSAGES/units.mo"}));
    // A code that would climb out of the locale folder, or an empty code, gives no candidates at
    // all.
    EXPECT_TRUE(CatalogueCandidates("../../etc", "units").isEmpty());
    EXPECT_TRUE(CatalogueCandidates("", "units").isEmpty());
    SetLocaleFolder(QString());
}

// An installed program (PREFIX/bin/vexelto) finds catalogues in
// PREFIX/share/vexelto/locale, wherever the prefix was moved; a "locale"
// folder beside the program comes first. On Windows an installation keeps
// them beside the program only.
TEST(CatalogueLocations, BesideTheProgramThenInTheInstalledShareFolder)
{
    // Kept so it can be put back at the end, together with the default program locations, for the
    // tests that follow.
    const QString vendor = VendorFolder();
#ifdef _WIN32
    InitProgramLocations("C:/Program Files/Vexelto/vexelto.exe");
    EXPECT_EQ(CatalogueCandidates("de", "units"),
              QStringList({"C:/Program Files/Vexelto/locale/de/LC_MESSAGES/units.mo",
                           ":/locale/de/LC_MESSAGES/units.mo"}));
#else
    InitProgramLocations("/opt/v/bin/vexelto");
    EXPECT_EQ(CatalogueCandidates("de", "units"),
              QStringList({"/opt/v/bin/locale/de/LC_MESSAGES/units.mo",
                           "/opt/v/share/vexelto/locale/de/LC_MESSAGES/units.mo",
                           ":/locale/de/LC_MESSAGES/units.mo"}));
#endif
    InitProgramLocations();
    SetVendorFolder(vendor);
}

} // namespace
