/*
 * Drives TSelectDialog through its modal Execute and checks its pixel layout, focus, result codes
 * and reuse, along with the helpers MulDiv, LineCount, WidestLineWidth, PositionDialog and
 * SelectOption. The fixture pins the font to 11 pixels at 96 dots per inch so rectangles can be
 * compared exactly. Run registers an OnNextModal callback that copies the dialog's geometry and
 * state into a Shown while it is up, then hands it to a finish function that ends it so Execute
 * returns its code. Screen sizes come from a FixedMonitorSource installed by ScopedMonitorSource,
 * and SelectOption is answered through ScopedDialogAnswers.
 */
#include "gui/SelectDlg.h"

#include "DialogDriver.h"
#include "gui/DialogAnswers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace vexelto {
namespace {

using testing::OnNextModal;
using testing::PressKey;

// The defaults reproduce the delete confirmation of the worked example: two free buttons, bold
// text and no option box. An empty cancel gives a last button captioned "Cancel", a buttonWidth of
// 0 gives buttons 105 pixels wide, and a preSelection of -1 puts the focus on that cancel button.
struct Arguments {
    QString caption = QStringLiteral("Delete \"/home/user/old\"");
    TMsgDlgType type = mtConfirmation;
    TFontStyles format = fsBold;
    QStringList buttons = {QStringLiteral("Definitely"), QStringLiteral("To recycle bin")};
    QString option;
    int buttonWidth = 0;
    int preSelection = -1;
    QString cancel;
};

// What the dialog looked like while it was shown.
struct Shown {
    QRect label;
    QSize client;
    std::vector<QRect> buttons;
    QStringList captions;
    QRect box;
    bool boxVisible = false;
    bool boxTicked = false;
    // Index into Buttons of the button that holds the focus, or -1 when none does.
    int focused = -1;
    bool iconVisible = false;
    QString title;
};

// One dialog serves every Run of a test, so each test also relies on Execute removing the buttons
// of the previous run.
class SelectDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Design metrics: 96 dots per inch and a message font 11 pixels high.
        QFont font = dialog_.font();
        font.setPixelSize(11);
        dialog_.setFont(font);
        // At any other resolution the expected rectangles would not hold, so the test stops here
        // instead of reporting misleading geometry.
        ASSERT_EQ(dialog_.logicalDpiY(), 96);
        // Checks that the caption label took on the dialog's font and did not keep a font of its
        // own.
        ASSERT_EQ(QFontInfo(dialog_.lbCaption->font()).pixelSize(), 11);
    }

    // Executes the dialog, records its look, then lets `finish` end it.
    int Run(const Arguments& a, Shown& shown, std::function<void(TSelectDialog&)> finish)
    {
        TSelectDialog* dialog = &dialog_;
        // The callback fires once the dialog is shown and before Execute returns, so what it reads
        // is the live layout; finish is what ends the dialog.
        OnNextModal([dialog, &shown, finish](QWidget*) {
            shown.label = dialog->lbCaption->geometry();
            shown.client = dialog->size();
            // Buttons lists the free buttons first and the cancel button last, so the recorded
            // focus index counts in that order.
            for (QPushButton* button : dialog->Buttons) {
                shown.buttons.push_back(button->geometry());
                shown.captions.append(button->text());
                if (dialog->focusWidget() == button)
                    shown.focused = int(shown.buttons.size()) - 1;
            }
            shown.box = dialog->cbOption->geometry();
            shown.boxVisible = dialog->cbOption->isVisible();
            shown.boxTicked = dialog->cbOption->isChecked();
            shown.iconVisible = dialog->imgIcon->isVisible();
            shown.title = dialog->windowTitle();
            // finish runs only after everything has been recorded, so a tick or click it makes
            // never appears in the Shown.
            finish(*dialog);
        });
        // A point of (-1, -1) leaves placement to centring, as the PositionDialog test shows for
        // negative coordinates.
        return dialog_.Execute(QPoint(-1, -1), QStringLiteral("Delete directory"), a.caption, a.type,
                               a.format, a.buttons, a.option, a.buttonWidth, a.preSelection, a.cancel);
    }

    int Run(const Arguments& a, Shown& shown)
    {
        // Clicking the last button, the cancel one, ends the dialog with -1.
        return Run(a, shown, [](TSelectDialog& d) { d.Buttons.back()->click(); });
    }

    TSelectDialog dialog_;
};

// Worked numbers: the label starts at x 50 and is 325 wide. Three 105-pixel buttons 5 apart start
// at 50, 160 and 270, so the row ends at 375, and a 10-pixel margin makes the client 385 wide. The
// one-line label is 13 high from y 10, the buttons sit at 38, and 38 + 26 + 9 gives a height of
// 73.
TEST_F(SelectDialogTest, WorkedExampleOfTheDeleteCommand)
{
    Shown shown;
    EXPECT_EQ(Run(Arguments{}, shown), -1);
    EXPECT_EQ(shown.label, QRect(50, 10, 325, 13));
    EXPECT_EQ(shown.client, QSize(385, 73));
    ASSERT_EQ(shown.buttons.size(), 3u);
    EXPECT_EQ(shown.buttons[0], QRect(50, 38, 105, 26));
    EXPECT_EQ(shown.buttons[1], QRect(160, 38, 105, 26));
    EXPECT_EQ(shown.buttons[2], QRect(270, 38, 105, 26));
    EXPECT_EQ(shown.captions, QStringList({"Definitely", "To recycle bin", "Cancel"}));
    EXPECT_EQ(shown.focused, 2);
    EXPECT_FALSE(shown.boxVisible);
    EXPECT_TRUE(shown.iconVisible);
    EXPECT_EQ(shown.title, QStringLiteral("Delete directory"));
}

// The 26-pixel box spans y 33 to 59 and the label's 325 width; it pushes the buttons from 38 down
// to 64 and the client from 73 to 99, 26 pixels more.
TEST_F(SelectDialogTest, OptionTextPutsTheBoxAboveTheButtons)
{
    Arguments a;
    a.option = QStringLiteral("Remember");
    Shown shown;
    Run(a, shown);
    EXPECT_TRUE(shown.boxVisible);
    EXPECT_EQ(shown.box, QRect(50, 33, 325, 26));
    EXPECT_EQ(shown.buttons[0], QRect(50, 64, 105, 26));
    EXPECT_EQ(shown.buttons[2], QRect(270, 64, 105, 26));
    EXPECT_EQ(shown.client, QSize(385, 99));
}

TEST_F(SelectDialogTest, ButtonRowsOfThreeWithTheLastRowRightAligned)
{
    struct Case {
        int freeButtons;
        std::vector<QRect> expected;
        int clientHeight;
    };
    // A row holds three buttons, and rows are 4 pixels apart. With 3 free buttons plus Cancel, the
    // fourth button sits alone at the right of a second row at y 68, and the client grows to 68 +
    // 26 + 9 = 103. With no free buttons, Cancel alone still sits at x 270.
    const Case cases[] = {
        {0, {QRect(270, 38, 105, 26)}, 73},
        {1, {QRect(160, 38, 105, 26), QRect(270, 38, 105, 26)}, 73},
        {3,
         {QRect(50, 38, 105, 26), QRect(160, 38, 105, 26), QRect(270, 38, 105, 26),
          QRect(270, 68, 105, 26)},
         103},
        {5,
         {QRect(50, 38, 105, 26), QRect(160, 38, 105, 26), QRect(270, 38, 105, 26),
          QRect(50, 68, 105, 26), QRect(160, 68, 105, 26), QRect(270, 68, 105, 26)},
         103},
    };
    for (const Case& c : cases) {
        Arguments a;
        a.buttons.clear();
        for (int i = 0; i < c.freeButtons; ++i)
            a.buttons.append(QStringLiteral("Choice %1").arg(i));
        Shown shown;
        EXPECT_EQ(Run(a, shown), -1);
        EXPECT_EQ(shown.buttons, c.expected) << c.freeButtons;
        EXPECT_EQ(shown.client, QSize(385, c.clientHeight)) << c.freeButtons;
        EXPECT_EQ(shown.captions.last(), QStringLiteral("Cancel"));
    }
}

TEST_F(SelectDialogTest, WideMessageWidensTheDialogAndKeepsButtonsRightAligned)
{
    // A screen wide enough for the widest message.
    const FixedMonitorSource monitor({{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}});
    ScopedMonitorSource scoped(monitor);
    // Both weights are tried. The bold estimate scales the plain width by 5/4 through MulDiv,
    // which is the width the dialog is expected to reserve.
    for (TFontStyles format : {TFontStyles(0), TFontStyles(fsBold)}) {
        Arguments a;
        a.format = format;
        // Only CR LF breaks the caption, so this is two lines and the label is 26 high.
        a.caption = QStringLiteral("Short line\r\n") + QString(80, QLatin1Char('m'));
        int expectedText = QFontMetrics(dialog_.font()).horizontalAdvance(QString(80, QLatin1Char('m')));
        if (format & fsBold)
            expectedText = MulDiv(expectedText, 5, 4);
        // Guards that the message really is wider than the default 325-pixel label, so the
        // widening path is the one being exercised.
        ASSERT_GT(expectedText, 325);
        Shown shown;
        Run(a, shown);
        EXPECT_EQ(shown.label, QRect(50, 10, expectedText, 26)) << format;
        // The label keeps 50 pixels on the left and 10 on the right, so the client is the text
        // width plus 60, and the last button stays flush with the right margin.
        EXPECT_EQ(shown.client.width(), expectedText + 60);
        EXPECT_EQ(shown.buttons.back().right() + 1, shown.client.width() - 10);
        // Two caption lines end at 10 + 26 = 36, and the buttons follow 15 pixels below, at 51.
        EXPECT_EQ(shown.buttons.back().top(), 51);
        EXPECT_EQ(shown.client.height(), 51 + 35);
    }
}

// On a 640-pixel screen the client is expected to be 600 wide, so the long path must be broken
// into several caption lines and the buttons must stay on screen.
TEST_F(SelectDialogTest, MessageWiderThanTheScreenWrapsAndKeepsTheButtonsOnIt)
{
    const FixedMonitorSource monitor({{QRect(0, 0, 640, 480), QRect(0, 0, 640, 450)}});
    ScopedMonitorSource scoped(monitor);
    const QString deep = QStringLiteral("/home/user") + QStringLiteral("/a-rather-long-folder-name").repeated(12);
    Arguments a;
    a.caption = QStringLiteral("Delete \"") + deep + QLatin1Char('"');
    QString shownText;
    Shown shown;
    // The label text is read while the dialog is up, before the cancel click ends it.
    Run(a, shown, [&shownText](TSelectDialog& d) {
        shownText = d.lbCaption->text();
        d.Buttons.back()->click();
    });
    EXPECT_EQ(shown.client.width(), 600);
    EXPECT_EQ(shown.buttons.back().right() + 1, 600 - 10);
    const QStringList lines = shownText.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 1);
    // Each wrapped line takes 13 pixels, so the label height grows with the line count.
    EXPECT_EQ(shown.label.height(), int(lines.size()) * 13);
    const QFontMetrics bold(dialog_.lbCaption->font());
    for (const QString& line : lines)
        EXPECT_LE(bold.horizontalAdvance(line), shown.label.width()) << line.toStdString();
    // Broken between folders, nothing lost.
    EXPECT_TRUE(lines.first().endsWith(QLatin1Char('/'))) << lines.first().toStdString();
    // Joining the lines without separators gives back the caption, so wrapping only inserts line
    // feeds and drops or changes no character.
    EXPECT_EQ(lines.join(QString()), a.caption);
}

// A lone line feed inside the quoted name is shown as the visible U+240A symbol and does not break
// the line. Only the CR LF becomes a real break, so the label is two lines, 26 pixels high.
TEST_F(SelectDialogTest, ControlCharactersOfANameAreShownNotObeyed)
{
    Arguments a;
    a.caption = QStringLiteral("Delete \"/tmp/evil\nDelete \"/home\"\"\r\nsecond line");
    QString shownText;
    Shown shown;
    Run(a, shown, [&shownText](TSelectDialog& d) {
        shownText = d.lbCaption->text();
        d.Buttons.back()->click();
    });
    EXPECT_EQ(shownText, QStringLiteral("Delete \"/tmp/evil\u240ADelete \"/home\"\"\nsecond line"));
    EXPECT_EQ(shown.label.height(), 2 * 13);
}

// With 120-pixel buttons the row is 3 × 120 + 2 × 5 = 370 wide. Adding 50 on the left and 10 on
// the right makes 430, and the label widens to 370 to match. The third button starts at 50 + 2 ×
// 125 = 300.
TEST_F(SelectDialogTest, WiderButtonsScaleTheWholeRow)
{
    Arguments a;
    a.buttonWidth = 120;
    Shown shown;
    Run(a, shown);
    EXPECT_EQ(shown.client.width(), 70 + 360);
    EXPECT_EQ(shown.label.width(), 430 - 60);
    EXPECT_EQ(shown.buttons[0], QRect(50, 38, 120, 26));
    EXPECT_EQ(shown.buttons[2], QRect(300, 38, 120, 26));
}

// mtCustom hides the icon, yet the label still starts at 50. Running the same dialog again as
// mtError brings the icon back with a pixmap set.
TEST_F(SelectDialogTest, CustomTypeHasNoIconButTheTextStaysAtTheSameLeft)
{
    Arguments a;
    a.type = mtCustom;
    Shown shown;
    Run(a, shown);
    EXPECT_FALSE(shown.iconVisible);
    EXPECT_EQ(shown.label.left(), 50);

    a.type = mtError;
    Shown error;
    Run(a, error);
    EXPECT_TRUE(error.iconVisible);
    EXPECT_FALSE(dialog_.imgIcon->pixmap().isNull());
}

// preSelection packs two things: the index of the button to focus, plus 256 to tick the option
// box.
struct PreSelectionCase {
    int preSelection;
    bool withOption;
    int focused;
    bool ticked;
};

// Cases: 257 focuses button 1 and ticks the box. An index out of range, such as 3 or 259, falls
// back to Cancel at 2, while the 256 in 259 still ticks the box. -256 ticks nothing. Without
// option text, 257 focuses button 1 but the box stays unticked.
TEST_F(SelectDialogTest, PreSelectionChoosesFocusAndBox)
{
    // Two free buttons: 0, 1 and Cancel at 2.
    const PreSelectionCase cases[] = {
        {256, true, 0, true},   {257, true, 1, true},   {-1, true, 2, false},
        {0, true, 0, false},    {1, true, 1, false},    {2, true, 2, false},
        {3, true, 2, false},    {256 + 3, true, 2, true}, {-256, true, 2, false},
        {257, false, 1, false},
    };
    for (const PreSelectionCase& c : cases) {
        Arguments a;
        a.preSelection = c.preSelection;
        a.option = c.withOption ? QStringLiteral("Remember") : QString();
        Shown shown;
        Run(a, shown);
        EXPECT_EQ(shown.focused, c.focused) << c.preSelection;
        EXPECT_EQ(shown.boxTicked, c.ticked) << c.preSelection;
    }
}

struct ResultCase {
    const char* name;
    bool withOption;
    bool tick;
    std::function<void(TSelectDialog&)> finish;
    int expected;
};

// The result is the clicked button's index, plus 256 when the box is shown and ticked, so button 1
// with a tick gives 257. Cancel, Escape and closing the window give -1 whatever the box says.
// Return activates the button focused by preSelection 0.
TEST_F(SelectDialogTest, ResultEncodesButtonAndBox)
{
    const auto click = [](int index) {
        return [index](TSelectDialog& d) { d.Buttons[size_t(index)]->click(); };
    };
    const ResultCase cases[] = {
        {"first", false, false, click(0), 0},
        {"second", false, false, click(1), 1},
        {"second_ticked", true, true, click(1), 257},
        {"second_unticked", true, false, click(1), 1},
        {"cancel_ticked", true, true, click(2), -1},
        {"escape", true, true, [](TSelectDialog& d) { PressKey(&d, Qt::Key_Escape); }, -1},
        {"close", true, true, [](TSelectDialog& d) { d.close(); }, -1},
        {"enter_on_focused_first", false, false, [](TSelectDialog& d) { PressKey(&d, Qt::Key_Return); }, 0},
    };
    for (const ResultCase& c : cases) {
        Arguments a;
        a.option = c.withOption ? QStringLiteral("Remember") : QString();
        a.preSelection = 0;
        Shown shown;
        // The tick is set before finish, so the result sees the box as the case wants it.
        const int result = Run(a, shown, [&c](TSelectDialog& d) {
            d.cbOption->setChecked(c.tick);
            c.finish(d);
        });
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

// After Execute returns, no QPushButton child and no Buttons entry remain. The second run, with
// three free buttons, a custom cancel caption and two caption lines, lays out from scratch, and
// its buttons drop to y 51.
TEST_F(SelectDialogTest, ButtonsAreRemovedAfterEachRunSoTheDialogRunsAgain)
{
    Arguments a;
    Shown first;
    EXPECT_EQ(Run(a, first, [](TSelectDialog& d) { d.Buttons[1]->click(); }), 1);
    EXPECT_TRUE(dialog_.findChildren<QPushButton*>().isEmpty());
    EXPECT_TRUE(dialog_.Buttons.empty());

    a.buttons.append(QStringLiteral("Third"));
    a.caption = QStringLiteral("Line one\r\nLine two");
    a.cancel = QStringLiteral("Keep");
    Shown second;
    EXPECT_EQ(Run(a, second, [](TSelectDialog& d) { d.Buttons[2]->click(); }), 2);
    EXPECT_EQ(second.captions, QStringList({"Definitely", "To recycle bin", "Third", "Keep"}));
    EXPECT_EQ(second.label, QRect(50, 10, 325, 26));
    EXPECT_EQ(second.buttons[0].top(), 51);
    EXPECT_TRUE(dialog_.findChildren<QPushButton*>().isEmpty());
}

// MulDiv rounds number × numerator / denominator to the nearest whole, with halves away from zero:
// 11 × 12 / 10 = 13.2 gives 13, 105 × 120 / 96 = 131.25 gives 131, 5 / 2 gives 3 and -5 / 2 gives
// -3. A zero denominator, or a result beyond int, gives -1. 0x7FFFFFFF × 3 / 3 comes back whole,
// so the product itself does not overflow.
TEST(SelectDialogHelpers, MulDivRoundsToNearest)
{
    struct Case {
        int number, numerator, denominator, expected;
    };
    const Case cases[] = {
        {11, 12, 10, 13}, {11, 24, 10, 26}, {26, 30, 26, 30}, {105, 120, 96, 131},
        {5, 1, 2, 3},     {-5, 1, 2, -3},   {7, -1, 2, -4},   {1, 1, 0, -1},
        {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 3, 3, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

// Only CR LF separates lines. The empty string is one line, and a trailing CR LF adds an empty
// third line. A lone line feed stays inside one line, and that line is measured as a whole.
TEST(SelectDialogHelpers, LinesAreSeparatedByCrLf)
{
    const QFontMetrics metrics(QApplication::font());
    struct Case {
        QString text;
        int lines;
        QString widest;
    };
    const Case cases[] = {
        {"", 1, ""},
        {"one", 1, "one"},
        {"short\r\nmuch longer line", 2, "much longer line"},
        {"much longer line\r\nshort\r\n", 3, "much longer line"},
        {"lone\nfeed", 1, "lone\nfeed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineCount(c.text), c.lines) << c.text.toStdString();
        EXPECT_EQ(WidestLineWidth(c.text, metrics), metrics.horizontalAdvance(c.widest));
    }
}

// An explicit point is fitted onto the 1024 × 728 work area. x 900 would overflow, so the 385-wide
// window moves to 1024 − 385 − 20 = 619. With the flag set, y 400 becomes 400 − 145 = 255, which
// puts the window's height above the point. A negative coordinate returns true and leaves the
// window where it was, for centring.
TEST(PositionDialogTest, FitsAnExplicitPointAndLeavesNegativeOnesForCentring)
{
    const FixedMonitorSource monitor({{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)}});
    ScopedMonitorSource scoped(monitor);
    QWidget window;
    window.resize(385, 145);

    EXPECT_FALSE(PositionDialog(window, QPoint(900, 100), false));
    EXPECT_EQ(window.pos(), QPoint(1024 - 385 - 20, 100));
    EXPECT_FALSE(PositionDialog(window, QPoint(100, 400), true));
    EXPECT_EQ(window.pos(), QPoint(100, 255));

    window.move(7, 8);
    EXPECT_TRUE(PositionDialog(window, QPoint(-1, 300), false));
    EXPECT_TRUE(PositionDialog(window, QPoint(300, -1), false));
    EXPECT_EQ(window.pos(), QPoint(7, 8));
}

// The centre is expected at (512, 364), half of the 1024 × 728 work area rather than of the
// 768-high screen, within one pixel to allow for integer halving. One negative coordinate in the
// point is enough to centre.
TEST_F(SelectDialogTest, CentredOnTheWorkAreaWhenShown)
{
    const FixedMonitorSource monitor({{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)}});
    ScopedMonitorSource scoped(monitor);
    QRect frame;
    OnNextModal([this, &frame](QWidget*) {
        frame = dialog_.frameGeometry();
        dialog_.reject();
    });
    dialog_.Execute(QPoint(-1, 5), "Title", "Text", mtWarning, 0, {"A", "B"}, "", 0, -1, "");
    EXPECT_LE(std::abs(frame.center().x() - 512), 1);
    EXPECT_LE(std::abs(frame.center().y() - 364), 1);
}

// With the answer 1 supplied, the first call returns it, and the second, left unanswered, returns
// -1. Both calls are recorded as the dialog would have looked: Cancel is appended unless a cancel
// caption is given, -1 focuses Cancel, and 256 focuses button 0 with the box ticked. No dialog is
// left alive afterwards.
TEST(SelectOptionTest, AnswersThroughTheSeamAndRecordsTheDialog)
{
    ScopedDialogAnswers answers{1};
    EXPECT_EQ(SelectOption("Delete directory", "Delete \"/tmp/x\"", mtConfirmation, fsBold,
                           {"Definitely", "To recycle bin"}, "", 0, -1, ""),
              1);
    EXPECT_EQ(SelectOption("Second", "Unanswered", mtWarning, 0, {"A"}, "Box", 0, 256, "Stop"), -1);

    const QList<ShownDialog>& shown = DialogAnswers::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, QStringLiteral("option"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Delete directory"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Delete \"/tmp/x\""));
    EXPECT_EQ(shown[0].type, mtConfirmation);
    EXPECT_EQ(shown[0].buttons, QStringList({"Definitely", "To recycle bin", "Cancel"}));
    EXPECT_EQ(shown[0].focusedButton, 2);
    EXPECT_EQ(shown[1].buttons, QStringList({"A", "Stop"}));
    EXPECT_EQ(shown[1].option, QStringLiteral("Box"));
    EXPECT_EQ(shown[1].focusedButton, 0);
    EXPECT_TRUE(shown[1].optionChecked);
    EXPECT_FALSE(shown[0].optionChecked);
    EXPECT_FALSE(shown[1].answered);
    EXPECT_EQ(testing::LiveTopLevels<TSelectDialog>(), 0);
}

// SelectOption builds its own stays-on-top dialog, exactly one live while shown, whose first
// button is named btnOption0. It destroys that dialog before returning the clicked index.
TEST(SelectOptionTest, ShowsAFreshDialogAndDestroysIt)
{
    int seen = 0;
    OnNextModal([&seen](QWidget* dialog) {
        seen = testing::LiveTopLevels<TSelectDialog>();
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        dialog->findChild<QPushButton*>("btnOption0")->click();
    });
    EXPECT_EQ(SelectOption("Title", "Pick", mtInformation, 0, {"Zero", "One"}, "", 0, 0, ""), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(testing::LiveTopLevels<TSelectDialog>(), 0);
}

} // namespace
} // namespace vexelto
