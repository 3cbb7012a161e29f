/*
 * Builds, places and runs the program's message dialogs. ShowMessageDialog first offers a record
 * of the dialog to DialogAnswers; without an answer it builds a TMessageForm sized for the target
 * work area. ShowForm then places the form, widens it for the title and runs it modally or, with a
 * time-out, in a local event loop. Button numbers index kButtons, whose order is both the bit
 * order of a button set and the order on screen, and every placement goes through PlaceDialog.
 */
#include "gui/MessageDialogs.h"

#include "support/BuiltInText.h"
#include "gui/DialogAnswers.h"
#include "gui/SmallScreens.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vexelto {

QPoint DefaultDialogPos(-1, -1);

namespace {

struct ButtonInfo {
    const char* caption;
    const char* objectName;
    int result;
};

// Table order is the order on screen.
constexpr ButtonInfo kButtons[MsgDlgButtonCount] = {
    {QT_TRANSLATE_NOOP("BuiltIn", "Yes"), "Yes", mrYes},
    {QT_TRANSLATE_NOOP("BuiltIn", "No"), "No", mrNo},
    {QT_TRANSLATE_NOOP("BuiltIn", "OK"), "OK", mrOk},
    {QT_TRANSLATE_NOOP("BuiltIn", "Cancel"), "Cancel", mrCancel},
    {QT_TRANSLATE_NOOP("BuiltIn", "Abort"), "Abort", mrAbort},
    {QT_TRANSLATE_NOOP("BuiltIn", "Retry"), "Retry", mrRetry},
    {QT_TRANSLATE_NOOP("BuiltIn", "Ignore"), "Ignore", mrIgnore},
    {QT_TRANSLATE_NOOP("BuiltIn", "All"), "All", mrAll},
    {QT_TRANSLATE_NOOP("BuiltIn", "No to all"), "NoToAll", mrNoToAll},
    {QT_TRANSLATE_NOOP("BuiltIn", "Yes to all"), "YesToAll", mrYesToAll},
    {QT_TRANSLATE_NOOP("BuiltIn", "Help"), "Help", mrNone},
    {QT_TRANSLATE_NOOP("BuiltIn", "Close"), "Close", mrClose},
};

bool HasButton(TMsgDlgButtons buttons, int button)
{
    // The range check keeps the shift within the 12 button bits; for mbYesNo (bits 0 and 1),
    // button 3 gives false.
    return button >= 0 && button < MsgDlgButtonCount && (buttons & (1u << button)) != 0;
}

QString DisplayText(QString text)
{
    // Turns CRLF into LF so that WidestLine's split and the text layout each see one line break,
    // not a stray carriage return.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    // Covers mtConfirmation and any other value; mtCustom never shows it, as the form hides its
    // icon.
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// Rounded up from the fractional advances the label lays its text out with,
// so that a line that should fit is not wrapped.
int WidestLine(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // The extra pixel is margin on top of the rounding: a widest line of 301.2 gives 303.
    return int(std::ceil(widest)) + 1;
}

// The window whose monitor dmMainForm means: the first visible main window.
QWidget* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<QMainWindow*>(widget))
            return widget;
    }
    return nullptr;
}

QRect WorkAreaOf(const QWidget* window, const std::vector<MonitorArea>& monitors)
{
    return WorkAreaNearest(monitors, window->frameGeometry().center());
}

// The work area a dialog placed by Pos goes into: the target monitor's when
// centred, else the one nearest to the point.
QRect FormWorkArea(QPoint pos, TDefaultMonitor monitor)
{
    // Only both coordinates negative mean centred; (-1, 5) is treated as a point.
    if (pos.x() < 0 && pos.y() < 0)
        return TargetWorkArea(monitor);
    return WorkAreaNearest(CurrentMonitors().Monitors(), pos);
}

// Waits for a button while the caller's events keep flowing; after the time
// is up the form closes with the result of OK.
int RunTimed(TMessageForm& form, double timeOutSeconds)
{
    // Seconds become whole milliseconds, rounded up and at least 1: 2.5 gives 2500, 0.0004 gives
    // 1, and anything past the int range waits the largest int.
    const double ms = std::ceil(timeOutSeconds * 1000.0);
    const int interval = ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                       : qMax(1, int(ms));
    bool answered = false;
    QEventLoop loop;
    // QDialog::done emits finished, so answered tells a pressed button or a close apart from the
    // timer quitting the loop.
    QObject::connect(&form, &QDialog::finished, &loop, [&] {
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(interval, &loop, &QEventLoop::quit);
    form.show();
    loop.exec();
    if (answered)
        return form.result();
    // Time is up with no answer: the form is only hidden, and the caller gets mrOk (1) whatever
    // buttons the form had.
    form.hide();
    return mrOk;
}

ShownDialog RecordOf(const QString& title, const QString& msg, TMsgDlgType type,
                     TMsgDlgButtons buttons, int defaultButton)
{
    ShownDialog record;
    record.kind = QStringLiteral("message");
    record.type = type;
    // An empty title is recorded as the type's caption, the same one the form starts with.
    record.title = title.isEmpty() ? MsgDlgCaption(type) : title;
    record.text = msg;
    for (int b = 0; b < MsgDlgButtonCount; ++b) {
        if (!HasButton(buttons, b))
            continue;
        // focusedButton counts only the buttons shown: with mbYesNoCancel and default mbNo it is
        // 1; a default outside the set leaves it as ShownDialog starts it.
        if (b == defaultButton)
            record.focusedButton = int(record.buttons.size());
        record.buttons.append(MsgDlgButtonCaption(TMsgDlgBtn(b)));
    }
    return record;
}

int ShowForm(TMessageForm& form, const QString& title, QPoint pos, double timeOut, TDefaultMonitor monitor)
{
    // A point is fitted before the title widens the form, centring after.
    const bool centred = pos.x() < 0 && pos.y() < 0;
    if (!centred)
        PlaceDialog(form, pos, monitor);
    form.applyTitle(title);
    if (centred)
        PlaceDialog(form, pos, monitor);
    if (timeOut <= 0)
        return form.exec();
    form.setModal(false);
    return RunTimed(form, timeOut);
}

} // namespace

QRect TargetWorkArea(TDefaultMonitor monitor, const MonitorSource& source)
{
    const std::vector<MonitorArea> monitors = source.Monitors();
    // dmActiveForm tries the active window first, then the first visible main window; dmMainForm
    // tries only the main window. dmDesktop, dmPrimary and either search failing fall back to the
    // primary monitor's work area.
    if (monitor == dmActiveForm) {
        if (const QWidget* active = QApplication::activeWindow())
            return WorkAreaOf(active, monitors);
    }
    if (monitor == dmActiveForm || monitor == dmMainForm) {
        if (const QWidget* main = MainWindow())
            return WorkAreaOf(main, monitors);
    }
    return PrimaryWorkArea(monitors);
}

Qt::WindowFlags DialogWindowFlags()
{
    // CustomizeWindowHint limits the frame to the hints listed, so no minimize or maximize button
    // appears.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
           | Qt::WindowStaysOnTopHint;
}

void PlaceDialog(QWidget& window, QPoint Pos, TDefaultMonitor DefaultMonitor)
{
    const QRect area = FormWorkArea(Pos, DefaultMonitor);
    // Shrinking to ClientRoom for this area comes first, so that centring uses the final outer
    // size read from frameGeometry.
    window.resize(window.size().boundedTo(ClientRoom(window, area)));
    const QSize size = window.frameGeometry().size();
    int x = Pos.x();
    int y = Pos.y();
    if (x < 0 && y < 0) {
        // Centred with no work area known, the window keeps its position.
        if (area.isEmpty())
            return;
        // Example: an area at x 0 and 1920 wide with a 400-pixel frame gives x = 760.
        x = area.left() + (area.width() - size.width()) / 2;
        y = area.top() + (area.height() - size.height()) / 2;
    }
    // The point, given or centred, is then fitted into the work area before the move.
    FitIntoWorkArea(x, y, size.width(), size.height());
    window.move(x, y);
}

QString MsgDlgButtonCaption(TMsgDlgBtn button)
{
    return BuiltInText(kButtons[button].caption);
}

int MsgDlgButtonResult(TMsgDlgBtn button)
{
    return kButtons[button].result;
}

int EscapeButton(TMsgDlgButtons buttons)
{
    // Priority is Cancel, then No, then OK: mbYesNoCancel gives Cancel, mbYesNo gives No, mbOKOnly
    // gives OK.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK}) {
        if (HasButton(buttons, b))
            return b;
    }
    return -1;
}

int DerivedDefaultButton(TMsgDlgButtons buttons)
{
    if (HasButton(buttons, mbOK))
        return mbOK;
    if (HasButton(buttons, mbYes))
        return mbYes;
    // Abort, Retry and Ignore sets get Retry; a set with none of OK, Yes and Retry gets a default
    // outside it, so the form marks no button as default.
    return mbRetry;
}

QString MsgDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return BuiltInText("Warning");
    case mtError: return BuiltInText("Error");
    case mtInformation: return BuiltInText("Information");
    case mtConfirmation: return BuiltInText("Confirm");
    default: return QGuiApplication::applicationDisplayName();
    }
}

TMessageText::TMessageText(const QString& text, QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("Message"));
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wrapping anywhere as a fallback lets a single long word, such as a path, break inside
    // itself.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setPlainText(text);
}

int TMessageText::textHeight() const
{
    // A separate document with the same font, options and width measures the full height without
    // touching the shown document or its scroll position.
    QTextDocument copy;
    copy.setDefaultFont(font());
    copy.setDocumentMargin(0);
    copy.setDefaultTextOption(document()->defaultTextOption());
    copy.setPlainText(toPlainText());
    copy.setTextWidth(width());
    return int(std::ceil(copy.size().height())) + 2 * frameWidth();
}

TMessageForm::TMessageForm(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           int defaultButton, const QRect& workArea)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(MsgDlgCaption(dlgType));
    setWindowFlags(DialogWindowFlags());
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image"));
    // mtCustom has no icon; the hidden label takes no room in the row.
    if (dlgType == mtCustom) {
        icon->hide();
    } else {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(IconOf(dlgType), nullptr, this).pixmap(size, size));
        icon->setFixedSize(size, size);
    }

    // room_ is the most the form may take in this work area; fitText, fixSize, applyTitle and
    // showDetails all bound sizes by it.
    room_ = ClientRoom(*this, workArea);
    text_ = new TMessageText(DisplayText(msg), this);
    // Long lines wrap at about 70 average characters, at most half the
    // work area; a name longer than that wraps too, after a "/" where it can.
    const QFontMetrics metrics(text_->font());
    // Example: an average width of 7 gives 490; a 600-pixel work area caps that at max(300, 200) =
    // 300, while an empty work area leaves 490.
    int wrapWidth = metrics.averageCharWidth() * 70;
    if (!workArea.isEmpty())
        wrapWidth = qMin(wrapWidth, qMax(workArea.width() / 2, 200));
    // A short message gets just its widest line, so a one-word text does not stretch the form.
    text_->setFixedWidth(qMax(1, qMin(WidestLine(text_->toPlainText(), text_->font()), wrapWidth)));

    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);
    messageRow->addWidget(icon, 0, Qt::AlignTop);
    messageRow->addWidget(text_, 1, Qt::AlignVCenter);

    auto* buttonRow = new QHBoxLayout;
    buttonRow_ = buttonRow;
    buttonRow->addStretch(1);
    // 75 pixels at 96 dpi and 150 at 192, so buttons keep their width on scaled screens.
    const int minButtonWidth = logicalDpiX() * 75 / 96;
    escapeButton_ = EscapeButton(buttons);
    for (int b = 0; b < MsgDlgButtonCount; ++b) {
        if (!HasButton(buttons, b))
            continue;
        auto* button = new QPushButton(MsgDlgButtonCaption(TMsgDlgBtn(b)), this);
        button->setObjectName(QLatin1String(kButtons[b].objectName));
        button->setMinimumWidth(qMax(button->sizeHint().width(), minButtonWidth));
        buttons_[b] = button;
        buttonRow->addWidget(button);
        if (b != mbHelp) {
            const int result = kButtons[b].result;
            // Each button ends the dialog with its table result; Help gets no handler, so pressing
            // it leaves the form open.
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        }
        if (b == defaultButton) {
            button->setDefault(true);
            // Only the chosen default gets Enter and the first focus; a default not in the set
            // leaves none.
            button->setFocus();
        }
    }
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) * 3);
    layout->addLayout(messageRow);
    layout->addLayout(buttonRow);
    fitText();
    fixSize();
}

// A text taller than the work area leaves scrolls within the form.
void TMessageForm::fitText()
{
    text_->setFixedHeight(text_->textHeight());
    layout()->activate();
    const int otherHeight = layout()->minimumSize().height() - text_->height();
    // Example: room 800, other rows 150 and a 1000-pixel text give 650, the rest scrolling; the
    // floor of one line spacing keeps some text visible when room is small.
    text_->setFixedHeight(qMax(text_->fontMetrics().lineSpacing(), qMin(text_->textHeight(), room_.height() - otherHeight)));
}

// Its own size, as far as the work area allows.
void TMessageForm::fixSize()
{
    // Limits left by an earlier setFixedSize are lifted so that the layout can compute a fresh
    // hint.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    setFixedSize(sizeHint().boundedTo(room_));
}

void TMessageForm::applyTitle(const QString& title)
{
    if (title.isEmpty())
        return;
    setWindowTitle(title);
    // The form is only ever widened: a 300-pixel title needs 350, which is used when the form is
    // narrower and room_ allows it.
    const int needed = qMin(fontMetrics().horizontalAdvance(title) + 50, room_.width());
    if (needed > width())
        setFixedWidth(needed);
}

void TMessageForm::addDetails(const QStringList& lines)
{
    if (details_)
        return;
    details_ = new QPlainTextEdit(this);
    details_->setObjectName(QStringLiteral("Details"));
    details_->setReadOnly(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setPlainText(lines.join(QLatin1Char('\n')));
    const QFontMetrics metrics(details_->font());
    details_->setMinimumSize(metrics.averageCharWidth() * 20, metrics.lineSpacing() * 3);
    // The list opens as wide as the form's content or 60 average characters, whichever is more,
    // and 12 lines tall.
    detailsSize_ = QSize(qMax(width() - 2 * layout()->contentsMargins().left(), metrics.averageCharWidth() * 60),
                         metrics.lineSpacing() * 12);
    details_->hide();
    layout()->addWidget(details_);
    static_cast<QBoxLayout*>(layout())->setStretchFactor(details_, 1);

    detailsButton_ = new QPushButton(BuiltInText("Show details"), this);
    detailsButton_->setObjectName(QStringLiteral("ShowDetails"));
    detailsButton_->setCheckable(true);
    detailsButton_->setAutoDefault(false);
    buttonRow_->insertWidget(0, detailsButton_);
    connect(detailsButton_, &QPushButton::toggled, this, &TMessageForm::showDetails);
    showDetails(false);
}

// With the list shown the form can be resized, the list taking what is
// gained; without it the form has its own fixed size again.
void TMessageForm::showDetails(bool shown)
{
    details_->setVisible(shown);
    detailsButton_->setText(BuiltInText(shown ? "Hide details" : "Show details"));
    setSizeGripEnabled(shown);
    if (shown) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        // The minimum comes from the layout with the list shown, bounded by room_, so the user
        // cannot shrink the form below its content.
        setMinimumSize(minimumSizeHint().boundedTo(room_));
        const QSize extra = detailsSize_ - details_->sizeHint();
        // Only growth toward detailsSize_ is added; a list hint already larger than detailsSize_
        // adds nothing.
        resize((sizeHint() + QSize(qMax(0, extra.width()), qMax(0, extra.height()))).boundedTo(room_));
    } else {
        fixSize();
    }
    // Grown by the area: kept inside the work area where it stands.
    if (isVisible())
        PlaceDialog(*this, pos(), dmActiveForm);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (escapeButton_ >= 0)
            buttons_[escapeButton_]->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::reject()
{
    // Title-bar close and any other reject give mrCancel, even when the set has no Cancel button.
    done(mrCancel);
}

int ShowMessageDialog(const QString& Title, const QString& Msg, TMsgDlgType DlgType,
                      TMsgDlgButtons Buttons, int DefaultButton, QPoint Pos, double TimeOut,
                      TDefaultMonitor DefaultMonitor)
{
    // When DialogAnswers gives an answer, its integer is returned and no form is built.
    if (auto answer = DialogAnswers::take(RecordOf(Title, Msg, DlgType, Buttons, DefaultButton), mrCancel))
        return answer->toInt();

    TMessageForm form(Msg, DlgType, Buttons, DefaultButton, FormWorkArea(Pos, DefaultMonitor));
    return ShowForm(form, Title, Pos, TimeOut, DefaultMonitor);
}

int ShowMessageDialog(const QString& Title, const QString& Msg, TMsgDlgType DlgType,
                      TMsgDlgButtons Buttons, QPoint Pos, double TimeOut,
                      TDefaultMonitor DefaultMonitor)
{
    return ShowMessageDialog(Title, Msg, DlgType, Buttons, DerivedDefaultButton(Buttons), Pos,
                             TimeOut, DefaultMonitor);
}

bool ConfirmDialogAt(QPoint Pos, const QString& Title, const QString& Msg,
                     TDefaultMonitor DefaultMonitor)
{
    return ShowMessageDialog(Title, Msg, mtConfirmation, mbYesNo, Pos, 0, DefaultMonitor) == mrYes;
}

bool ConfirmDialog(const QString& Title, const QString& Msg, TDefaultMonitor DefaultMonitor)
{
    return ConfirmDialogAt(DefaultDialogPos, Title, Msg, DefaultMonitor);
}

int InfoDialogAt(QPoint Pos, const QString& Title, const QString& Msg, TDefaultMonitor DefaultMonitor)
{
    return ShowMessageDialog(Title, Msg, mtInformation, mbOKOnly, Pos, 0, DefaultMonitor);
}

int InfoDialog(const QString& Title, const QString& Msg, TDefaultMonitor DefaultMonitor)
{
    return InfoDialogAt(DefaultDialogPos, Title, Msg, DefaultMonitor);
}

int InfoDialog(const QString& Msg, TDefaultMonitor DefaultMonitor)
{
    return InfoDialogAt(DefaultDialogPos, QString(), Msg, DefaultMonitor);
}

int ErrorDialogAt(QPoint Pos, const QString& Title, const QString& Msg, TDefaultMonitor DefaultMonitor)
{
    return ShowMessageDialog(Title, Msg, mtError, mbOKOnly, Pos, 0, DefaultMonitor);
}

int ErrorDialog(const QString& Msg, TDefaultMonitor DefaultMonitor)
{
    return ErrorDialogAt(DefaultDialogPos, QString(), Msg, DefaultMonitor);
}

int ListDialog(const QString& Title, const QString& Msg, const QStringList& Lines, TMsgDlgType DlgType,
               TDefaultMonitor DefaultMonitor)
{
    QString text = Msg;
    for (const QString& line : Lines.mid(0, kListDialogLines))
        text += QStringLiteral("\r\n") + line;
    if (Lines.size() > kListDialogLines)
        text += QStringLiteral("\r\n\u2026");
    ShownDialog record = RecordOf(Title, text, DlgType, mbOKOnly, mbOK);
    record.details.insert(QStringLiteral("lines"), Lines);
    if (auto answer = DialogAnswers::take(record, mrCancel))
        return answer->toInt();

    TMessageForm form(text, DlgType, mbOKOnly, mbOK, FormWorkArea(DefaultDialogPos, DefaultMonitor));
    form.addDetails(Lines);
    return ShowForm(form, Title, DefaultDialogPos, 0, DefaultMonitor);
}

} // namespace vexelto
