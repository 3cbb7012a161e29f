/*
 * Checks the translator that answers Qt's translate calls from the gettext catalogues. BuiltIn
 * texts are tried in default first, then in the resource domains in the order they were added. A
 * context named after a domain is answered from that domain's catalogue, while Qt's own classes
 * get a null answer.
 */
#include "common/CatalogueFixture.h"

#include "localization/CatalogueTranslator.h"
#include "localization/Translation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace vexelto;

namespace {

class Translator : public ::testing::Test {
protected:
    void SetUp() override
    {
        locale.add("xq", "default", {{"Images:", "Bilder:"}, {"Convert", "Konvertiere"}});
        locale.add("xq", "dialogs", {{"Images:", "Bilder (Dialog):"}});
        UseLanguage("xq");
    }
    void TearDown() override { UseLanguage("zz"); }
    LocaleFixture locale;
};

TEST_F(Translator, BuiltInTextsAskDefaultThenResourceDomainsInOrder)
{
    locale.add("xq", "orderA", {{"Beta", "Beta A"}, {"Gamma", "Gamma"}});
    locale.add("xq", "orderB", {{"Beta", "Beta B"}, {"Gamma", "Gamma B"}, {"Convert", "B wins?"}});
    AddResourceStringDomain("orderA");
    AddResourceStringDomain("orderB");
    // Adding orderA again leaves the order as A, then B.
    AddResourceStringDomain("orderA"); // already listed: order unchanged
    UseLanguage("xq");

    const auto builtIn = [](const char* text) { return QCoreApplication::translate("BuiltIn", text); };
    EXPECT_EQ(builtIn("Convert"), "Konvertiere"); // "default" first
    EXPECT_EQ(builtIn("Beta"), "Beta A");
    // orderA maps Gamma to itself. Such an unchanged answer is passed over, so orderB's answer is
    // taken.
    EXPECT_EQ(builtIn("Gamma"), "Gamma B"); // an unchanged result does not win
    EXPECT_EQ(builtIn("Delta"), "Delta");
}

TEST_F(Translator, TranslatorAnswersOurContextsOnly)
{
    EXPECT_EQ(QCoreApplication::translate("dialogs", "Images:"), "Bilder (Dialog):");
    EXPECT_EQ(QCoreApplication::translate("default", "Images:"), "Bilder:");

    CatalogueTranslator translator;
    EXPECT_EQ(translator.translate("dialogs", "Images:"), "Bilder (Dialog):");
    // A null QString, not the source text, means no answer, so Qt goes on to ask its other
    // installed translators.
    EXPECT_TRUE(translator.translate("dialogs", "Unknown").isNull());
    // Qt's own classes are left to Qt's translations.
    EXPECT_TRUE(translator.translate("QFileDialog", "Images:").isNull());
    EXPECT_TRUE(translator.translate("QPlatformTheme", "Cancel").isNull());
}

} // namespace
