/*
 * Shows a modal dialog with free buttons, a final Cancel, an optional check box and a message,
 * sized to the screen's density and work area. Execute first offers DialogAnswers a description of
 * the dialog and returns a prepared answer without showing anything. Otherwise it positions the
 * dialog, lays it out, runs it and adds the check box state to the result. Laying out wraps long
 * lines at folder breaks, elides the middle of tall messages and builds rows of buttons. Buttons
 * are created for each call and deleted on every way out.
 */
#include "gui/SelectDlg.h"

#include "support/BuiltInText.h"
#include "support/VisibleText.h"
#include "gui/DialogAnswers.h"
#include "gui/DialogIcons.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <limits>
#include <memory>

namespace vexelto {

namespace {

// Layout constants are pixels at 96 DPI; Scaled converts them to this widget's logical DPI.
constexpr int kDesignDpi = 96;
constexpr int kDefaultButtonWidth = 105;
constexpr int kNoFocus = -2;

const QString kLineBreak = QStringLiteral("\r\n");

// An empty DefaultButton falls back to the translated "Cancel"; a given caption replaces it.
QString CancelCaption(const QString& defaultButton)
{
    return defaultButton.isEmpty() ? DialogsText("Cancel") : defaultButton;
}

// The button that gets the focus: its number, n meaning Cancel.
int FocusedButton(int preSelection, int freeButtons)
{
    // Only positive values are masked to bits 0-7. With 3 free buttons: 0x102 gives 2, 0x105 gives
    // 5 > 3 and so Cancel (3), 0 gives the first button, and any negative value gives Cancel.
    int focus = preSelection;
    if (focus > 0) {
        focus &= 0xFF;
        if (focus > freeButtons)
            focus = -1;
    }
    return focus < 0 ? freeButtons : focus;
}

bool BoxTicked(int preSelection)
{
    // Bit 8 counts only for positive values, so a negative PreSelection never ticks the box.
    return preSelection > 0 && (preSelection & 0x100) != 0;
}

// Describes the dialog as it would appear, with Cancel appended and the focus already resolved, so
// that a prepared answer can be matched against it.
ShownDialog RecordOf(const QString& title, const QString& caption, TMsgDlgType type,
                     const QStringList& buttons, const QString& option, int preSelection,
                     const QString& defaultButton)
{
    ShownDialog record;
    record.kind = QStringLiteral("option");
    record.type = type;
    record.title = title;
    record.text = caption;
    record.buttons = buttons;
    record.buttons.append(CancelCaption(defaultButton));
    record.option = option;
    record.optionChecked = !option.isEmpty() && BoxTicked(preSelection);
    record.focusedButton = FocusedButton(preSelection, int(buttons.size()));
    return record;
}

// The message as shown: its lines, with control characters made visible
// (a name from the file system may hold any of them).
QStringList VisibleLines(const QString& caption)
{
    // Only CR LF separates lines; a lone CR or LF stays within its line and goes through
    // ShowControlCharacters.
    QStringList lines = caption.split(kLineBreak);
    for (QString& line : lines)
        line = ShowControlCharacters(line);
    return lines;
}

// The longest start of text that fits width, ending after a "/" or a blank
// when one lies in it, so that a path breaks between its folders.
qsizetype FittingLength(const QString& text, const QFontMetrics& metrics, int width)
{
    // Binary search for the longest prefix that fits. The search starts at 1, so at least one
    // character is taken even when none fits, which keeps WrappedLines moving forward.
    qsizetype low = 1;
    qsizetype high = text.size();
    while (low < high) {
        // Rounding the midpoint up keeps the loop finite: with low 4 and high 5, middle is 5, not
        // 4.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // The separator stays at the end of this line. For example, if "usr/local/bin" fits up to
    // "usr/loc", low is 7, the last '/' before index 7 is at 3, and the line becomes "usr/". A
    // separator at index 0 is ignored, leaving the plain cut.
    if (low < text.size()) {
        const qsizetype breakAfter = std::max(text.lastIndexOf(QLatin1Char('/'), low - 1),
                                              text.lastIndexOf(QLatin1Char(' '), low - 1));
        if (breakAfter > 0)
            return breakAfter + 1;
    }
    return low;
}

QStringList WrappedLines(const QStringList& lines, const QFontMetrics& metrics, int width)
{
    QStringList wrapped;
    for (QString rest : lines) {
        // The size check stops at a single character that is wider than width on its own; it is
        // appended as it is.
        while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
            const qsizetype length = FittingLength(rest, metrics, width);
            wrapped.append(rest.left(length));
            rest = rest.mid(length);
        }
        wrapped.append(rest);
    }
    return wrapped;
}

// At most maxLines lines: the middle ones give way to "…".
QStringList ElidedLines(QStringList lines, int maxLines)
{
    maxLines = std::max(maxLines, 3);
    if (lines.size() <= maxLines)
        return lines;
    const QString last = lines.last();
    lines = lines.mid(0, maxLines - 2);
    lines << QStringLiteral("…") << last;
    return lines;
}

QFont StyledFont(QFont font, TFontStyles styles)
{
    // Every flag is set or cleared, so styles left on the label's font by an earlier run do not
    // persist.
    font.setBold(styles & fsBold);
    font.setItalic(styles & fsItalic);
    font.setUnderline(styles & fsUnderline);
    font.setStrikeOut(styles & fsStrikeOut);
    return font;
}

} // namespace

int MulDiv(int number, int numerator, int denominator)
{
    // For example, MulDiv(105, 144, 96): 15120 + 48 = 15168, and 15168 / 96 = 158 (157.5 rounded).
    if (denominator == 0)
        return -1;
    const qint64 product = qint64(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const quint64 p = product < 0 ? quint64(-product) : quint64(product);
    // The denominator is widened before it is negated, so the most negative int does not overflow.
    const quint64 d = denominator < 0 ? quint64(-qint64(denominator)) : quint64(denominator);
    const quint64 rounded = (p + d / 2) / d;
    if (rounded > quint64(std::numeric_limits<int>::max()))
        return -1;
    return negative ? -int(rounded) : int(rounded);
}

int WidestLineWidth(const QString& Text, const QFontMetrics& Canvas)
{
    int widest = 0;
    // An empty text is one empty line and gives 0.
    for (const QString& line : Text.split(kLineBreak))
        widest = qMax(widest, Canvas.horizontalAdvance(line));
    return widest;
}

int LineCount(const QString& Text)
{
    return 1 + int(Text.count(kLineBreak));
}

bool PositionDialog(QWidget& Dialog, QPoint Pos, bool Above)
{
    // A negative coordinate leaves placement to the caller; Execute centres the dialog only after
    // LayOut has given it its final size.
    if (Pos.x() < 0 || Pos.y() < 0)
        return true;
    const int y = Above ? Pos.y() - Dialog.frameGeometry().height() : Pos.y();
    PlaceDialog(Dialog, QPoint(Pos.x(), y), dmActiveForm);
    return false;
}

TSelectDialog::TSelectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDialog"));
    setWindowFlags(DialogWindowFlags());

    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setTextFormat(Qt::PlainText);
    lbCaption->setWordWrap(true);
    lbCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));

    cbOption = new QCheckBox(this);
    cbOption->setObjectName(QStringLiteral("cbOption"));

    FormCreate();
    setFixedSize(Scaled(385), Scaled(145));
    lbCaption->move(Scaled(50), Scaled(10));
    imgIcon->setGeometry(Scaled(5), Scaled(15), Scaled(32), Scaled(32));
    cbOption->setGeometry(Scaled(50), Scaled(50), Scaled(97), Scaled(26));
}

void TSelectDialog::FormCreate()
{
    setWindowTitle(DialogsText("Dialog"));
}

int TSelectDialog::Scaled(int value) const
{
    // For example, at 144 DPI Scaled(385) is 578 (577.5 rounded).
    return MulDiv(value, logicalDpiY(), kDesignDpi);
}

void TSelectDialog::ButtonClick(int tag)
{
    // The tag is the free button's number, or -1 for Cancel. Execute reads Selection, not the code
    // passed to done().
    Selection = tag;
    done(1);
}

int TSelectDialog::Execute(QPoint APos, const QString& ATitle, const QString& ACaption,
                           TMsgDlgType DlgType, TFontStyles ACaptionFormat,
                           const QStringList& AButtons, const QString& AOption, int ButtonWidth,
                           int PreSelection, const QString& DefaultButton)
{
    // A prepared answer replaces the whole run: nothing is shown or positioned, and no buttons are
    // created.
    if (auto answer = DialogAnswers::take(
            RecordOf(ATitle, ACaption, DlgType, AButtons, AOption, PreSelection, DefaultButton), -1))
        return answer->toInt();

    // The buttons of this call go again on every way out, so that the
    // instance can be executed once more.
    struct ButtonRemover {
        TSelectDialog* dialog;
        // Runs when Execute returns and when LayOut or exec() throws.
        ~ButtonRemover() { dialog->RemoveButtons(); }
    } remover{this};

    // The dialog is positioned before layout, so a fixed position decides which monitor's work
    // area limits the message. When centred, the active window's target area is used instead.
    const bool centred = PositionDialog(*this, APos, false);
    setWindowTitle(ATitle);
    const QRect workArea = centred ? TargetWorkArea(dmActiveForm)
                                   : WorkAreaNearest(CurrentMonitors().Monitors(), pos());
    LayOut(ACaption, DlgType, ACaptionFormat, AButtons, AOption, ButtonWidth, PreSelection,
           DefaultButton, workArea);
    if (centred)
        PlaceDialog(*this, QPoint(-1, -1), dmActiveForm);
    // Reset because Escape and closing the window never call ButtonClick, and an earlier run may
    // have left a number here.
    Selection = -1;
    exec();
    // Only a shown box adds 256. For example, button 2 with the box ticked returns 258, while
    // Cancel stays -1 whatever the box shows.
    const bool ticked = !cbOption->isHidden() && cbOption->isChecked();
    return Selection >= 0 && ticked ? Selection + 256 : Selection;
}

void TSelectDialog::LayOut(const QString& ACaption, TMsgDlgType DlgType, TFontStyles ACaptionFormat,
                           const QStringList& AButtons, const QString& AOption, int ButtonWidth,
                           int PreSelection, const QString& DefaultButton, const QRect& workArea)
{
    // B is the button width, W0 the narrowest client width (three buttons plus margins), L the
    // left edge of the text and G its right margin. With defaults at 96 DPI, B is 105 and W0 is
    // 385, matching the constructor's width.
    const int B = Scaled(ButtonWidth > 0 ? ButtonWidth : kDefaultButtonWidth);
    const int W0 = Scaled(70) + 3 * B;
    const int L = Scaled(50);
    const int G = Scaled(10);
    const int F = QFontInfo(lbCaption->font()).pixelSize();

    QStringList lines = VisibleLines(ACaption);
    // T is measured in the dialog font. A bold message is assumed a quarter wider, for example 400
    // becomes 500.
    int T = WidestLineWidth(lines.join(kLineBreak), QFontMetrics(font()));
    if (ACaptionFormat & fsBold)
        T = MulDiv(T, 5, 4);

    // The message. A message wider than the screen (a long path) is wrapped,
    // and one taller than the screen loses its middle lines, so that the
    // buttons stay within reach.
    lbCaption->setFont(StyledFont(lbCaption->font(), ACaptionFormat));
    // H1, the line height, is 1.2 times the font's pixel size: 13 px gives 16 (15.6 rounded).
    const int H1 = MulDiv(F, 12, 10);
    // The label is at least as wide as the space beside three buttons, and wider when the widest
    // line needs it.
    int labelWidth = W0 - L - G > T ? W0 - L - G : T;
    if (!workArea.isEmpty()) {
        // The cap leaves 40 px of the work area but never narrows below the text space of W0. With
        // defaults on a 1280 px wide area: max(385, 1240) − 60 = 1180.
        const int widest = std::max(W0, workArea.width() - 40) - L - G;
        if (labelWidth > widest) {
            labelWidth = widest;
            // A little room, so that the label does not wrap a measured line again.
            lines = WrappedLines(lines, QFontMetrics(lbCaption->font()), labelWidth - 4);
        }
        // The allowed lines are the work-area height, less 40 px and a scaled 120 for the rest of
        // the dialog, divided by the line height. For a 720 px area at 96 DPI with H1 16, that is
        // (720 − 40 − 120) / 16 = 35. max(H1, 1) avoids division by zero.
        lines = ElidedLines(lines, (workArea.height() - 40 - Scaled(120)) / std::max(H1, 1));
    }
    const int N = int(lines.size());
    const int clientWidth = labelWidth + L + G;
    // The label keeps the y set in the constructor and is exactly N lines tall.
    lbCaption->setGeometry(L, lbCaption->y(), labelWidth, N * H1);
    lbCaption->setText(lines.join(QLatin1Char('\n')));

    // Y is the top of the next control, 15 px (unscaled) below the message.
    int Y = lbCaption->y() + lbCaption->height() + 15;
    // HB, the button height, is 2.4 times the font's pixel size, and each row steps 30/26 of it:
    // 13 px gives HB 31 and rowStep 36.
    const int HB = MulDiv(F, 24, 10);
    const int rowStep = MulDiv(HB, 30, 26);

    // The check box.
    cbOption->setChecked(false);
    if (AOption.isEmpty()) {
        cbOption->hide();
    } else {
        cbOption->setGeometry(L, Y - 5, clientWidth - L - 10, cbOption->height());
        cbOption->setText(AOption);
        cbOption->setChecked(BoxTicked(PreSelection));
        cbOption->show();
        Y += cbOption->height();
    }

    // The icon.
    if (DlgType == mtCustom || DlgType < mtWarning || DlgType > mtCustom) {
        imgIcon->hide();
    } else {
        imgIcon->clear();
        imgIcon->setPixmap(DialogTypeIcon(DlgType, imgIcon->width(), devicePixelRatioF()));
        imgIcon->show();
    }

    // The buttons: rows of three, the last row right-aligned and ending in Cancel.
    const int n = int(AButtons.size());
    // There are R full rows of three, then a last row of K slots holding the remaining n % 3 free
    // buttons and Cancel. For example, n = 4 gives one full row, then button 3 and Cancel in the
    // two right-hand columns.
    const int R = n / 3;
    const int K = n % 3 + 1;
    // X0 is the left edge of the first of three right-aligned columns, with 5 px gaps and a 5 px
    // right margin.
    const int X0 = clientWidth - 3 * (B + 5) - 5;
    // There are n + 1 slots with Cancel last, so the index n from FocusedButton and the tab-order
    // link in AddButton both find a button.
    Buttons.assign(size_t(n) + 1, nullptr);
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int k = 3 * r + c;
            AddButton(k, AButtons[k], k, X0 + c * (B + 5), Y, B, HB);
        }
        Y += rowStep;
    }
    for (int i = 0; i < K; ++i) {
        const int k = 3 * R + i;
        const int left = X0 + (3 - K + i) * (B + 5);
        if (k == n)
            AddButton(k, CancelCaption(DefaultButton), -1, left, Y, B, HB);
        else
            AddButton(k, AButtons[k], k, left, Y, B, HB);
    }
    // The height covers the last row, one more step and 5 px; the fixed size stops the user from
    // resizing.
    setFixedSize(clientWidth, Y + rowStep + 5);

    // FocusedButton returns 0 to n, always a filled slot.
    QPushButton* focused = Buttons[size_t(FocusedButton(PreSelection, n))];
    focused->setDefault(true);
    focused->setFocus();
}

QPushButton* TSelectDialog::AddButton(int number, const QString& caption, int tag, int left, int top,
                                      int width, int height)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(tag < 0 ? QStringLiteral("btnCancel") : QStringLiteral("btnOption%1").arg(number));
    button->setGeometry(left, top, width, height);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
    // Buttons are added in rising number order, so the previous slot is already filled when tab
    // order is linked.
    if (number > 0)
        setTabOrder(Buttons[size_t(number) - 1], button);
    Buttons[size_t(number)] = button;
    button->show();
    return button;
}

void TSelectDialog::RemoveButtons()
{
    // Deletes every direct push-button child, not only those in Buttons; the labels and the check
    // box are not push buttons and stay.
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        delete button;
    Buttons.clear();
}

int SelectOption(const QString& ATitle, const QString& ACaption, TMsgDlgType DlgType,
                 TFontStyles ACaptionFormat, const QStringList& AButtons, const QString& AOption,
                 int ButtonWidth, int PreSelection, const QString& DefaultButton)
{
    // A new dialog for each call, destroyed on return; it has no parent.
    const auto dialog = std::make_unique<TSelectDialog>();
    return dialog->Execute(DefaultDialogPos, ATitle, ACaption, DlgType, ACaptionFormat, AButtons,
                           AOption, ButtonWidth, PreSelection, DefaultButton);
}

} // namespace vexelto
