/*
 * Checks that translating a widget tree replaces window titles, labels, button texts, tool tips,
 * group titles, action texts and placeholders with catalogue entries. Line edit contents and
 * classes registered as ignored keep what was set. Each widget remembers its English source, so a
 * repeated call or a change of language translates from that source, not from the previous
 * translation. A text the program sets later becomes the new source.
 */
#include "common/CatalogueFixture.h"

#include "gui/TranslateComponent.h"
#include "localization/Translation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

using namespace vexelto;

namespace {

// A class skipped by window translation, with everything inside it.
class IgnoredPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

struct Window {
    QWidget form;
    QLabel* label = new QLabel("Images:", &form);
    QPushButton* button = new QPushButton("Convert", &form);
    QGroupBox* group = new QGroupBox("Settings", &form);
    QLabel* inGroup = new QLabel("Images:", group);
    QAction* action = new QAction("Convert", &form);
    QLineEdit* edit = new QLineEdit(&form);
    IgnoredPanel* ignored = new IgnoredPanel(&form);
    QLabel* inIgnored = new QLabel("Images:", ignored);

    Window()
    {
        form.setWindowTitle("Vexelto");
        button->setToolTip("Convert");
        edit->setText("Images:"); // user content, never translated
        edit->setPlaceholderText("Images:");
    }
};

class Component : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Bilder:" -> "WRONG" catches a translation that is translated again.
        locale.add("xq", "default",
                   {{"Vexelto", "Vexelto DE"},
                    {"Images:", "Bilder:"},
                    {"Bilder:", "WRONG"},
                    {"Convert", "Konvertiere"},
                    {"Settings", "Einstellungen"}});
        // The same source has a different entry in the dialogs domain, used only when that domain
        // is named.
        locale.add("xq", "dialogs", {{"Images:", "Bilder (Dialog):"}});
        locale.add("xr", "default", {{"Images:", "Images FR"}, {"Convert", "Convertir"}});
        UseLanguage("xq");
    }
    // Switches away from xq after each test so the language set here does not carry into the next
    // one.
    void TearDown() override { UseLanguage("zz"); }
    LocaleFixture locale;
};

TEST_F(Component, TranslatesTextPropertiesOnceAndRemembersTheSource)
{
    TP_GlobalIgnoreClass("IgnoredPanel");
    Window w;
    // Two passes over the same tree must give the same texts.
    for (int call = 0; call < 2; ++call) {
        TranslateComponent(&w.form);
        EXPECT_EQ(w.form.windowTitle(), "Vexelto DE") << call;
        EXPECT_EQ(w.label->text(), "Bilder:") << call;
        EXPECT_EQ(w.button->text(), "Konvertiere") << call;
        EXPECT_EQ(w.button->toolTip(), "Konvertiere") << call;
        EXPECT_EQ(w.group->title(), "Einstellungen") << call;
        EXPECT_EQ(w.inGroup->text(), "Bilder:") << call;
        EXPECT_EQ(w.action->text(), "Konvertiere") << call;
        EXPECT_EQ(w.edit->placeholderText(), "Bilder:") << call;
        EXPECT_EQ(w.edit->text(), "Images:") << call;
        // The panel's class was registered as ignored above, so its label is skipped along with
        // it.
        EXPECT_EQ(w.inIgnored->text(), "Images:") << call;
    }

    // After a change of language the English source is translated again.
    UseLanguage("xr");
    TranslateComponent(&w.form);
    EXPECT_EQ(w.label->text(), "Images FR");
    EXPECT_EQ(w.action->text(), "Convertir");
    // xr has no entry for the title, so the remembered English source comes back rather than the
    // German text.
    EXPECT_EQ(w.form.windowTitle(), "Vexelto");

    // A text the program set meanwhile becomes the new source.
    UseLanguage("xq");
    w.label->setText("Convert");
    TranslateComponent(&w.form);
    EXPECT_EQ(w.label->text(), "Konvertiere");
}

TEST_F(Component, NamedDomainIsUsed)
{
    QLabel label("Images:");
    TranslateComponent(&label, "dialogs");
    EXPECT_EQ(label.text(), "Bilder (Dialog):");
}

} // namespace

#include "ComponentTest.moc"
