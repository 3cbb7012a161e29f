/*
 * Checks the message dialogs. It covers where a window is fitted into the work areas of fixed
 * monitors and which buttons count as default and Escape. It also covers how the form lays out its
 * icon, text and buttons, and what keys, timeouts and the answer seam return. Placement tests swap
 * the real screens for two fixed monitors through a scoped source, which gives them back when it
 * ends. Tests of real modal forms act on them from OnNextModal and then check that no form is left
 * alive, so each form is deleted once it closes.
 */
#include "gui/MessageDialogs.h"

#include "DialogDriver.h"
#include "gui/DialogAnswers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace vexelto {
namespace {

using testing::LiveTopLevels;
using testing::OnNextModal;
using testing::PressKey;

// Primary monitor 1024 × 768 with a 40-pixel panel at the bottom; a second
// one to its right whose panel is at the top.
const FixedMonitorSource kTwoMonitors({
    {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)},
    {QRect(1024, 0, 1280, 1024), QRect(1024, 30, 1280, 994)},
});

// One placement case: a top-left point and window size go in, and the expected fitted point comes
// out; the name labels the generated test.
struct FitCase {
    const char* name;
    QPoint point;
    QSize size;
    QPoint expected;
};

class FitIntoWorkAreaTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitIntoWorkAreaTest, MovesThePointInsideTheNearestWorkArea)
{
    const FitCase& c = GetParam();
    int x = c.point.x();
    int y = c.point.y();
    // The work areas are those of kTwoMonitors: (0,0,1024,728) on the first monitor and
    // (1024,30,1280,994) on the second.
    FitIntoWorkArea(x, y, c.size.width(), c.size.height(), kTwoMonitors);
    EXPECT_EQ(QPoint(x, y), c.expected);
}

// A point moves only when the window crosses an edge. It then lands 20 pixels inside the left, top
// and right edges and 30 above the bottom. past_right: 1024 - 20 - 300 = 704. past_bottom: 728 -
// 30 - 200 = 498. outside_all goes to the nearest, second monitor: 2304 - 20 - 300 = 1984 and 1024
// - 30 - 200 = 794.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitIntoWorkAreaTest,
    ::testing::Values(
        FitCase{"inside", {100, 100}, {300, 200}, {100, 100}},
        FitCase{"touching_right_and_bottom", {724, 528}, {300, 200}, {724, 528}},
        FitCase{"past_right", {900, 100}, {300, 200}, {704, 100}},
        FitCase{"past_bottom_keeps_30", {100, 600}, {300, 200}, {100, 498}},
        FitCase{"negative_x_only", {-1, 300}, {300, 200}, {20, 300}},
        FitCase{"negative_x_low_point", {-1, 700}, {300, 200}, {20, 498}},
        FitCase{"negative_y", {100, -50}, {300, 200}, {100, 20}},
        FitCase{"wider_than_area", {100, 100}, {2000, 200}, {20, 100}},
        FitCase{"taller_than_area", {100, 100}, {300, 900}, {100, 20}},
        FitCase{"second_monitor_top_panel", {1500, 10}, {300, 200}, {1500, 50}},
        FitCase{"second_monitor_right_edge", {2200, 500}, {300, 200}, {1984, 500}},
        FitCase{"outside_all_takes_nearest", {3000, 2000}, {300, 200}, {1984, 794}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitIntoWorkArea, LeavesThePointAloneWithoutMonitors)
{
    // An empty list of monitors gives nothing to fit into, so even a far-off point stays where it
    // is.
    const FixedMonitorSource none({});
    int x = -5;
    int y = 9000;
    FitIntoWorkArea(x, y, 100, 100, none);
    EXPECT_EQ(QPoint(x, y), QPoint(-5, 9000));
}

TEST(Monitors, ScreensListThePrimaryFirstAndTestsCanReplaceThem)
{
    // The real screens: the primary comes first, with the screen geometry as its bounds and the
    // available geometry as its work area.
    const std::vector<MonitorArea> screens = ScreenMonitorSource().Monitors();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.front().workArea, QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(screens.front().bounds, QGuiApplication::primaryScreen()->geometry());
    {
        ScopedMonitorSource outer(kTwoMonitors);
        const FixedMonitorSource single({{QRect(0, 0, 640, 480), QRect(0, 0, 640, 480)}});
        {
            // The inner source hides the outer one until its scope ends; then the outer two
            // monitors are current again.
            ScopedMonitorSource inner(single);
            EXPECT_EQ(CurrentMonitors().Monitors().size(), 1u);
        }
        EXPECT_EQ(CurrentMonitors().Monitors().size(), 2u);
    }
    // Once both scopes end, the real screens are back.
    EXPECT_EQ(PrimaryWorkArea(CurrentMonitors().Monitors()), screens.front().workArea);
}

TEST(MessageButtons, DefaultAndEscapeFollowTheTableOrderOfPreference)
{
    struct Case {
        TMsgDlgButtons buttons;
        int defaultButton;
        int escapeButton;
    };
    // Single buttons become set bits through MsgDlgButton, while mbYesNo and the like are
    // ready-made sets.
    const TMsgDlgButtons abortRetryIgnore =
        MsgDlgButton(mbAbort) | MsgDlgButton(mbRetry) | MsgDlgButton(mbIgnore);
    // The default prefers OK over Yes (Yes, OK and No give OK), and Retry when neither is there,
    // even for a set holding only Close. Escape takes Cancel before No before OK, and a set with
    // none of those three has no Escape button, shown as -1.
    const Case cases[] = {
        {mbOKOnly, mbOK, mbOK},
        {mbYesNo, mbYes, mbNo},
        {mbYesNoCancel, mbYes, mbCancel},
        {mbOKCancel, mbOK, mbCancel},
        {MsgDlgButton(mbYes) | MsgDlgButton(mbOK) | MsgDlgButton(mbNo), mbOK, mbNo},
        {abortRetryIgnore, mbRetry, -1},
        {MsgDlgButton(mbClose), mbRetry, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DerivedDefaultButton(c.buttons), c.defaultButton) << c.buttons;
        EXPECT_EQ(EscapeButton(c.buttons), c.escapeButton) << c.buttons;
    }
}

TEST(MessageForm, ShowsButtonsInTableOrderWithTheirCaptions)
{
    // The set named all holds every button of the table, so each button's position can be compared
    // with the next one.
    const TMsgDlgButtons all = 0x0FFF;
    TMessageForm form(QStringLiteral("Text"), mtWarning, all, mbOK);
    QList<QAbstractButton*> shown;
    for (int b = 0; b < MsgDlgButtonCount; ++b)
        shown.append(form.button(TMsgDlgBtn(b)));
    // Each button lies right of the one before it, so the form keeps the table order from left to
    // right.
    for (int b = 1; b < MsgDlgButtonCount; ++b)
        EXPECT_LT(shown[b - 1]->x(), shown[b]->x()) << b;
    const QStringList expected = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore",
                                  "All", "No to all", "Yes to all", "Help", "Close"};
    for (int b = 0; b < MsgDlgButtonCount; ++b)
        EXPECT_EQ(shown[b]->text(), expected[b]);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Warning"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(MessageForm, CentresTheButtonGroupBelowTheText)
{
    for (const char* title : {"", "A title much wider than the text and the buttons of the form"}) {
        QRect yes, no, text;
        int width = 0;
        // The form is measured while it is shown and then closed; the geometries are read before
        // ShowMessageDialog returns.
        OnNextModal([&](QWidget* dialog) {
            yes = dialog->findChild<QAbstractButton*>("Yes")->geometry();
            no = dialog->findChild<QAbstractButton*>("No")->geometry();
            text = dialog->findChild<QWidget*>("Message")->geometry();
            width = dialog->width();
            dialog->close();
        });
        ShowMessageDialog(title, "A message long enough to be wider than two buttons together",
                          mtConfirmation, mbYesNo, QPoint(-1, -1), 0, dmActiveForm);
        // The gap left of Yes equals the gap right of No within a pixel, both for a narrow form
        // and for one that a wide title has widened.
        EXPECT_LE(std::abs(yes.left() - (width - 1 - no.right())), 1) << title;
        EXPECT_GT(yes.top(), text.bottom());
        EXPECT_EQ(yes.top(), no.top());
    }
}

TEST(MessageForm, TitleWidensTheFormToTitleWidthPlus50WithinTheWorkArea)
{
    TMessageForm form(QStringLiteral("Hi"), mtInformation, mbOKOnly, mbOK);
    const int before = form.width();
    // A title narrower than the form only sets the caption.
    form.applyTitle(QStringLiteral("T"));
    EXPECT_EQ(form.width(), before);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("T"));

    const QString title(QStringLiteral("A rather long title that certainly does not fit the small form"));
    const int needed = form.fontMetrics().horizontalAdvance(title) + 50;
    ASSERT_GT(needed, before);
    form.applyTitle(title);
    EXPECT_EQ(form.width(), needed);

    const QRect small(0, 0, 512, 384);
    // A work area passed to the form bounds the widening: 512 - 40 = 472 pixels at most, however
    // long the title.
    TMessageForm bounded(QStringLiteral("Hi"), mtInformation, mbOKOnly, mbOK, small);
    bounded.applyTitle(QString(300, QLatin1Char('W')));
    EXPECT_LE(bounded.width(), small.width() - 40);
}

TEST(MessageForm, CustomTypeHasNoIconAndTheApplicationNameAsCaption)
{
    TMessageForm form(QStringLiteral("Text"), mtCustom, mbOKOnly, mbOK);
    // The caption of mtCustom comes from the application, not from a type name such as Warning.
    EXPECT_TRUE(form.findChild<QLabel*>("Image")->isHidden());
    EXPECT_EQ(form.windowTitle(), QGuiApplication::applicationDisplayName());
    TMessageForm error(QStringLiteral("Text"), mtError, mbOKOnly, mbOK);
    EXPECT_FALSE(error.findChild<QLabel*>("Image")->isHidden());
    EXPECT_FALSE(error.findChild<QLabel*>("Image")->pixmap().isNull());
}

// The text's lines as laid out in the form, each ending where it wrapped.
QStringList ShownLines(TMessageText* text)
{
    QStringList lines;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // Each laid-out line is cut from its block by start and length, so a wrapped block yields
        // several entries and no break characters.
        for (int i = 0; i < layout->lineCount(); ++i)
            lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    }
    return lines;
}

TEST(MessageForm, KeepsLinesThatFitAndWrapsLongOnesWithinTheUsualWidth)
{
    // Each of these texts fits within the usual width, so its laid-out lines must equal the text
    // with CRLF read as one line break.
    for (const char* text : {"Could not create directory:\r\n/root/forbidden!", "W", "iiiiiiiiiiiii lllll"}) {
        TMessageForm form(QString::fromUtf8(text), mtError, mbOKOnly, mbOK);
        form.show();
        EXPECT_EQ(ShownLines(form.text()).join(u'\n'), QString::fromUtf8(text).replace("\r\n", "\n")) << text;
    }
    // 200 words, 1,000 characters: the text is held within 70 average character widths and so runs
    // to more than four lines.
    const QString longText = QString(QStringLiteral("word ")).repeated(200);
    TMessageForm form(longText, mtError, mbOKOnly, mbOK);
    EXPECT_LE(form.text()->width(), form.text()->fontMetrics().averageCharWidth() * 70);
    EXPECT_GT(form.text()->height(), 4 * form.text()->fontMetrics().height());
}

// However long its names and however many its lines, a message stays inside
// the work area and shows every character: long names wrap (after a "/"
// where there is one), and what the area cannot hold scrolls.
TEST(MessageForm, LongNamesWrapAndTheFormStaysInsideTheWorkArea)
{
    // A large work area and a small one, each passed straight to the form.
    const QRect areas[] = {QRect(0, 0, 1920, 1040), QRect(0, 0, 512, 384)};
    const QString name300 = QString(QStringLiteral("Holiday_Photos_")).repeated(20);
    const QString deepPath = QStringLiteral("/home/user/") + QString(QStringLiteral("Holiday_Photos/")).repeated(12);
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"one name of 300 characters", QStringLiteral("Unable to create directory:\r\n/data/") + name300 + '!'},
        {"a deep path", QStringLiteral("Could not create directory:\r\n") + deepPath},
        {"thousands of lines", QStringLiteral("a line\r\n").repeated(2000) + QStringLiteral("the end")},
    };
    for (const QRect& area : areas) {
        for (const auto& c : cases) {
            const std::string where = std::string(c.name) + " on " + std::to_string(area.width());
            TMessageForm form(c.text, mtError, mbOKOnly, mbOK, area);
            form.show();
            // The form leaves 40 pixels of the area's width and 50 of its height free.
            EXPECT_LE(form.width(), area.width() - 40) << where;
            EXPECT_LE(form.height(), area.height() - 50) << where;
            TMessageText* text = form.text();
            // The scroll bar's width is allowed on top of the 70-character text width.
            EXPECT_LE(text->width(), text->fontMetrics().averageCharWidth() * 70 + text->verticalScrollBar()->sizeHint().width()) << where;
            // Nothing is cut at the right; what is below scrolls into view.
            EXPECT_LE(text->document()->idealWidth(), text->viewport()->width()) << where;
            const int below = text->document()->size().height() - text->viewport()->height();
            // The scroll bar has a range exactly when the document is taller than its viewport
            // shows.
            EXPECT_EQ(text->verticalScrollBar()->maximum() > 0, below > 0) << where;
            // Joined without breaks, the lines give back every character of the text, so wrapping
            // drops nothing and adds nothing.
            EXPECT_EQ(ShownLines(text).join(QString()), QString(c.text).remove("\r\n")) << where;
        }
    }
    // A path breaks between its folders.
    TMessageForm form(QStringLiteral("Could not create directory:\r\n") + deepPath, mtError, mbOKOnly, mbOK);
    form.show();
    const QStringList lines = ShownLines(form.text());
    ASSERT_GT(lines.size(), 2);
    // The heading line and the last line are left out; every line between them must end with /.
    for (const QString& line : lines.mid(1, lines.size() - 2))
        EXPECT_TRUE(line.endsWith(u'/')) << line.toStdString();
}

TEST(MessageForm, ShowsMarkupAsPlainText)
{
    TMessageForm form(QStringLiteral("<b>folder</b>\r\nsecond line"), mtError, mbOKOnly, mbOK);
    // Tags stay as typed; only the CRLF becomes a line break.
    EXPECT_EQ(form.text()->toPlainText(), QStringLiteral("<b>folder</b>\nsecond line"));
}

// Keys and the title-bar close button on a real modal form.
struct KeyCase {
    const char* name;
    TMsgDlgButtons buttons;
    int defaultButton;
    int key;  // 0: close the window
    int expected;
};

class MessageKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MessageKeysTest, GiveTheResultOfTheButtonTheyPress)
{
    const KeyCase& c = GetParam();
    // The key goes to the focused control of the shown form, as a person's would; key 0 closes the
    // window instead.
    OnNextModal([c](QWidget* dialog) {
        if (c.key)
            PressKey(dialog, c.key);
        else
            dialog->close();
    });
    // Escape falls to Cancel, No or OK in that order. Closing by the title bar counts as Cancel.
    // Enter or keypad Enter presses the default button.
    EXPECT_EQ(ShowMessageDialog("", "Question?", mtConfirmation, c.buttons, c.defaultButton,
                                QPoint(-1, -1), 0, dmActiveForm),
              c.expected);
    EXPECT_EQ(LiveTopLevels<TMessageForm>(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageKeysTest,
    ::testing::Values(KeyCase{"escape_yes_no_gives_no", mbYesNo, mbYes, Qt::Key_Escape, mrNo},
                      KeyCase{"escape_prefers_cancel", mbYesNoCancel, mbYes, Qt::Key_Escape, mrCancel},
                      KeyCase{"escape_ok_only", mbOKOnly, mbOK, Qt::Key_Escape, mrOk},
                      KeyCase{"close_yes_no_gives_2", mbYesNo, mbYes, 0, mrCancel},
                      KeyCase{"enter_presses_default_yes", mbYesNo, mbYes, Qt::Key_Return, mrYes},
                      KeyCase{"enter_presses_default_no", mbYesNo, mbNo, Qt::Key_Return, mrNo},
                      KeyCase{"enter_all", 0x0380, mbAll, Qt::Key_Enter, mrAll}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowMessageDialog, EscapeWithoutCancelNoOrOkLeavesTheFormOpen)
{
    const TMsgDlgButtons abortRetryIgnore =
        MsgDlgButton(mbAbort) | MsgDlgButton(mbRetry) | MsgDlgButton(mbIgnore);
    bool stillOpen = false;
    // Escape finds no Cancel, No or OK button here, so the form must still be visible; clicking
    // Ignore then ends it.
    OnNextModal([&stillOpen](QWidget* dialog) {
        PressKey(dialog, Qt::Key_Escape);
        stillOpen = dialog->isVisible();
        dialog->findChild<QAbstractButton*>("Ignore")->click();
    });
    EXPECT_EQ(ShowMessageDialog("", "Failed", mtError, abortRetryIgnore, QPoint(-1, -1), 0, dmActiveForm),
              mrIgnore);
    EXPECT_TRUE(stillOpen);
}

TEST(ShowMessageDialog, HelpDoesNotCloseTheForm)
{
    bool stillOpen = false;
    OnNextModal([&stillOpen](QWidget* dialog) {
        dialog->findChild<QAbstractButton*>("Help")->click();
        stillOpen = dialog->isVisible();
        dialog->findChild<QAbstractButton*>("OK")->click();
    });
    EXPECT_EQ(ShowMessageDialog("", "Text", mtInformation, mbOKOnly | MsgDlgButton(mbHelp),
                                QPoint(-1, -1), 0, dmActiveForm),
              mrOk);
    EXPECT_TRUE(stillOpen);
}

TEST(ConfirmDialog, IsTrueOnlyForYes)
{
    struct Case {
        const char* button;  // nullptr: Escape; "": title-bar close
        bool expected;
    };
    // Escape and the title-bar close both count as not confirmed, as does No.
    for (const Case& c : {Case{"Yes", true}, Case{"No", false}, Case{nullptr, false}, Case{"", false}}) {
        OnNextModal([c](QWidget* dialog) {
            if (!c.button)
                PressKey(dialog, Qt::Key_Escape);
            else if (!*c.button)
                dialog->close();
            else
                dialog->findChild<QAbstractButton*>(c.button)->click();
        });
        EXPECT_EQ(ConfirmDialog("Vexelto", "Create the folder?"), c.expected)
            << (c.button ? c.button : "Escape");
    }
}

// Placement, examined while the form is shown.
class MessagePlacementTest : public ::testing::Test {
protected:
    // Every placement test sees the two fixed monitors, and destroying this member gives back the
    // real ones.
    ScopedMonitorSource monitors_{kTwoMonitors};

    QRect ShownGeometry(const QString& title, QPoint pos, TDefaultMonitor monitor = dmActiveForm)
    {
        QRect geometry;
        OnNextModal([&geometry](QWidget* dialog) {
            // Where the window goes, frame included.
            geometry = dialog->frameGeometry();
            dialog->close();
        });
        ShowMessageDialog(title, "Some text", mtInformation, mbOKOnly, pos, 0, monitor);
        return geometry;
    }
};

TEST_F(MessagePlacementTest, MinusOneMinusOneCentresOnThePrimaryWorkAreaWithoutWindows)
{
    const QRect geometry = ShownGeometry("", QPoint(-1, -1));
    // The primary work area is 1024 × 728, so its centre is (512, 364).
    EXPECT_LE(std::abs(geometry.center().x() - 512), 1);
    EXPECT_LE(std::abs(geometry.center().y() - 364), 1);
}

TEST_F(MessagePlacementTest, CentresOnTheMonitorOfTheMainWindow)
{
    QMainWindow main;
    // This window lies on the second monitor, whose work area centre is (1024 + 640, 30 + 497).
    main.setGeometry(1200, 200, 400, 300);
    main.show();
    for (TDefaultMonitor monitor : {dmMainForm, dmActiveForm}) {
        const QRect geometry = ShownGeometry("", QPoint(-1, -1), monitor);
        EXPECT_LE(std::abs(geometry.center().x() - (1024 + 640)), 1) << monitor;
        EXPECT_LE(std::abs(geometry.center().y() - (30 + 497)), 1) << monitor;
    }
    // dmDesktop does not follow the window and centres on the primary work area, at x = 512.
    const QRect desktop = ShownGeometry("", QPoint(-1, -1), dmDesktop);
    EXPECT_LE(std::abs(desktop.center().x() - 512), 1);
}

TEST_F(MessagePlacementTest, OneNegativeCoordinateIsFittedNotCentred)
{
    const QRect geometry = ShownGeometry("", QPoint(-1, 300));
    // Only x is out of range, so x goes 20 pixels inside the left edge and y stays.
    EXPECT_EQ(geometry.topLeft(), QPoint(20, 300));
}

TEST_F(MessagePlacementTest, WideningComesAfterTheFitting)
{
    // The fitting sees the client size (the frame is not known before the
    // window is shown); the margin of 20 leaves room for a frame.
    const QRect plain = ShownGeometry("", QPoint(1000, 100));
    // The window ends at least 10 pixels short of the right edge, frame included.
    EXPECT_GE(plain.left(), 1024 - plain.width() - 20);
    EXPECT_LE(plain.right(), 1024 - 1 - 10);

    const QString title(200, QLatin1Char('W'));
    const QRect widened = ShownGeometry(title, QPoint(1000, 100));
    // The long title widens the form after it was placed, so the left edge stays where the fitting
    // put it.
    EXPECT_EQ(widened.left(), plain.left());
    EXPECT_GT(widened.width(), plain.width());
}

TEST_F(MessagePlacementTest, AWindowLargerThanTheWorkAreaIsMadeSmallerElseStartsInsideIt)
{
    QWidget window;
    window.resize(1500, 1000);
    // 1500 × 1000 fits neither work area, so the window is shrunk to lie within 20 pixels of each
    // side and 30 of the bottom.
    PlaceDialog(window, QPoint(-1, -1), dmActiveForm);
    const QRect primary(0, 0, 1024, 728);
    EXPECT_TRUE(primary.adjusted(20, 20, -20, -30).contains(window.frameGeometry()));
    window.resize(1500, 1000);
    PlaceDialog(window, QPoint(1500, 10), dmActiveForm); // on the second monitor
    EXPECT_TRUE(QRect(1024, 30, 1280, 994).adjusted(20, 20, -20, -30).contains(window.frameGeometry()));

    // One that cannot be made small enough starts 20 pixels inside.
    window.setMinimumSize(1500, 1000);
    // With a minimum size in the way, the window is only moved: its top-left goes 20 pixels into
    // the chosen work area.
    PlaceDialog(window, QPoint(-1, -1), dmActiveForm);
    EXPECT_EQ(window.pos(), QPoint(20, 20));
    PlaceDialog(window, QPoint(1500, 10), dmActiveForm);
    EXPECT_EQ(window.pos(), QPoint(1024 + 20, 30 + 20));
}

TEST_F(MessagePlacementTest, AListOfThousandsOfLinesOpensAtNormalSizeAndCanBeMadeLarger)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("/data/pictures/e%1.png: the file holds no image").arg(i, 4, 10, QLatin1Char('0'));
    const QRect workArea(0, 0, 1024, 728);
    bool checked = false;
    OnNextModal([&](QWidget* dialog) {
        EXPECT_TRUE(workArea.contains(dialog->frameGeometry())) << dialog->height();
        EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        const QStringList shown =
            dialog->findChild<QTextEdit*>("Message")->toPlainText().split(QLatin1Char('\n'));
        // The message shows the heading, the first kListDialogLines lines and an ellipsis line;
        // the full list waits in Details.
        ASSERT_EQ(shown.size(), 1 + kListDialogLines + 1);
        EXPECT_EQ(shown[1], lines[0]);
        EXPECT_EQ(shown.last(), QStringLiteral("\u2026"));

        auto* details = dialog->findChild<QPlainTextEdit*>("Details");
        ASSERT_NE(details, nullptr);
        EXPECT_FALSE(details->isVisible());
        dialog->findChild<QAbstractButton*>("ShowDetails")->click();
        EXPECT_TRUE(details->isVisible());
        EXPECT_EQ(details->blockCount(), 3000);
        EXPECT_TRUE(workArea.contains(dialog->frameGeometry())) << dialog->height();
        // Open, the list can be made as large as the work area, and it takes the room.
        EXPECT_LT(dialog->minimumHeight(), dialog->maximumHeight());
        const int listHeight = details->height();
        dialog->resize(dialog->width() + 100, workArea.height() - 100);
        QApplication::processEvents();
        EXPECT_GT(details->height(), listHeight + 100);
        // Every line can be copied out.
        details->selectAll();
        details->copy();
        // The clipboard holds every one of the 3,000 lines, in order.
        EXPECT_EQ(QGuiApplication::clipboard()->text().split(QLatin1Char('\n')), lines);
        checked = true;
        dialog->findChild<QAbstractButton*>("OK")->click();
    });
    EXPECT_EQ(ListDialog("Vexelto", "3,000 images were not converted:", lines, mtWarning), mrOk);
    EXPECT_TRUE(checked);
}

TEST(TimedMessageDialog, ClosesItselfWithOneWhileEventsKeepFlowing)
{
    int ticks = 0;
    QTimer ticker;
    // The ticker fires every 5 ms; more than one tick shows that the timed dialog keeps the event
    // loop running while it waits.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    bool shownWhileWaiting = false;
    QTimer::singleShot(20, [&shownWhileWaiting] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            shownWhileWaiting |= qobject_cast<TMessageForm*>(widget) && widget->isVisible();
    });
    // The time of 0.2 runs out with no key pressed, and the form closes itself with mrOk even
    // though its buttons are Yes and No.
    EXPECT_EQ(ShowMessageDialog("", "Going away", mtWarning, mbYesNo, QPoint(-1, -1), 0.2, dmActiveForm),
              mrOk);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(LiveTopLevels<TMessageForm>(), 0);
}

TEST(TimedMessageDialog, ReturnsThePressedButtonBeforeTheTimeIsUp)
{
    QTimer::singleShot(20, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TMessageForm*>(widget) && widget->isVisible())
                widget->findChild<QAbstractButton*>("No")->click();
        }
    });
    // With a time of 30, the click at 20 ms comes first, and its No is returned.
    EXPECT_EQ(ShowMessageDialog("", "Answer me", mtConfirmation, mbYesNo, QPoint(-1, -1), 30, dmActiveForm),
              mrNo);
    EXPECT_EQ(LiveTopLevels<TMessageForm>(), 0);
}

TEST(MessageDialogAnswers, ReturnQueuedAnswersAndRecordWhatWouldShow)
{
    // There are two queued answers for three dialogs: the third finds none, returns mrCancel and
    // is recorded as unanswered.
    ScopedDialogAnswers answers{mrYes, mrOk};
    EXPECT_TRUE(ConfirmDialog("Vexelto", "Create?"));
    EXPECT_EQ(ErrorDialog("Broken"), mrOk);
    EXPECT_EQ(InfoDialog("Unanswered"), mrCancel);

    const QList<ShownDialog>& shown = DialogAnswers::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, QStringLiteral("message"));
    EXPECT_EQ(shown[0].type, mtConfirmation);
    EXPECT_EQ(shown[0].title, QStringLiteral("Vexelto"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Create?"));
    EXPECT_EQ(shown[0].buttons, QStringList({"Yes", "No"}));
    // The record lists the captions in table order and the index of the button that would have the
    // focus.
    EXPECT_EQ(shown[0].focusedButton, 0);
    // With no title given, the type's name becomes the title.
    EXPECT_EQ(shown[1].title, QStringLiteral("Error"));
    EXPECT_EQ(shown[1].buttons, QStringList({"OK"}));
    EXPECT_FALSE(shown[2].answered);
    EXPECT_EQ(shown[2].title, QStringLiteral("Information"));
    EXPECT_EQ(DialogAnswers::unansweredCount(), 1);
    // The seam answers without creating any form.
    EXPECT_EQ(LiveTopLevels<TMessageForm>(), 0);
}

TEST(MessageDialogAnswers, SeamIsOffOnceTheScopeEnds)
{
    { ScopedDialogAnswers answers{mrNo}; }
    // Leaving the scope drops the queued answers and the record.
    EXPECT_EQ(DialogAnswers::pendingAnswers(), 0);
    EXPECT_TRUE(DialogAnswers::shown().isEmpty());
    OnNextModal([](QWidget* dialog) { dialog->findChild<QAbstractButton*>("Yes")->click(); });
    EXPECT_TRUE(ConfirmDialog("", "Shown for real"));
    // A real dialog is not recorded once the seam is off.
    EXPECT_TRUE(DialogAnswers::shown().isEmpty());
}

} // namespace
} // namespace vexelto
