#pragma once

#include "gui/ScreenMonitors.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <cstdint>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vexelto {

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Button numbers: bit n of a button set stands for button n.
enum TMsgDlgBtn {
    mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore,
    mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
constexpr int MsgDlgButtonCount = 12;

using TMsgDlgButtons = std::uint16_t;

constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn button)
{
    return TMsgDlgButtons(1u << button);
}

constexpr TMsgDlgButtons mbYesNo = MsgDlgButton(mbYes) | MsgDlgButton(mbNo);
constexpr TMsgDlgButtons mbYesNoCancel = mbYesNo | MsgDlgButton(mbCancel);
constexpr TMsgDlgButtons mbOKCancel = MsgDlgButton(mbOK) | MsgDlgButton(mbCancel);
constexpr TMsgDlgButtons mbOKOnly = MsgDlgButton(mbOK);

// Dialog results, numbered as on Windows.
enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

// On which monitor a centred dialog appears.
enum TDefaultMonitor { dmDesktop = 0, dmPrimary = 1, dmMainForm = 2, dmActiveForm = 3 };

// The position every convenience dialog and the option dialog use;
// (-1, -1) centres them.
extern QPoint DefaultDialogPos;

// The work area a dialog is centred in for the given target monitor.
QRect TargetWorkArea(TDefaultMonitor monitor, const MonitorSource& monitors = CurrentMonitors());

// A dialog frame with a title and a close button only, above other windows.
Qt::WindowFlags DialogWindowFlags();

// The placement rule of every dialog: a window larger than the work area
// (with the margins) is made smaller first, as far as its minimum size
// allows. Then Pos (-1, -1) centres the window in the work area of the
// target monitor, any other point is its top-left corner; FitIntoWorkArea
// keeps it inside the work area, so a window still larger than the area
// starts 20 pixels inside its top-left corner, never beyond. Uses the
// window's outer size.
void PlaceDialog(QWidget& window, QPoint Pos, TDefaultMonitor DefaultMonitor);

// Caption and result of a button, and the button Escape presses in a set
// (-1 when the set has none of Cancel, No and OK).
QString MsgDlgButtonCaption(TMsgDlgBtn button);
int MsgDlgButtonResult(TMsgDlgBtn button);
int EscapeButton(TMsgDlgButtons buttons);
int DerivedDefaultButton(TMsgDlgButtons buttons);
QString MsgDlgCaption(TMsgDlgType type);

// The text of a message form: plain text, selectable, on the form's
// background. Unlike a label it can wrap a word too long for a line (a
// folder name of 300 characters), and it scrolls when the work area cannot
// hold it.
class TMessageText : public QTextEdit {
    Q_OBJECT
public:
    TMessageText(const QString& text, QWidget* parent);
    // The height the whole text takes at the current width.
    int textHeight() const;
};

// The message form: icon, word-wrapped text, the buttons in table order
// centred below, all within the work area given. Exposed so that its
// geometry can be examined; callers use ShowMessageDialog.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    TMessageForm(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int defaultButton,
                 const QRect& workArea = TargetWorkArea(dmActiveForm));

    TMessageText* text() const { return text_; }

    QAbstractButton* button(TMsgDlgBtn button) const { return buttons_[button]; }
    // Widens the client area to fit the title as well (title width + 50),
    // as far as the work area allows.
    void applyTitle(const QString& title);
    // Adds a "Show details" button that opens a scrollable, selectable area
    // below the buttons holding these lines; the form can be resized while
    // it is open.
    void addDetails(const QStringList& lines);
    QPlainTextEdit* details() const { return details_; }
    QPushButton* detailsButton() const { return detailsButton_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;  // title-bar close: result 2

private:
    void fitText();
    void fixSize();
    void showDetails(bool shown);

    QSize room_;
    TMessageText* text_ = nullptr;
    QAbstractButton* buttons_[MsgDlgButtonCount] = {};
    int escapeButton_ = -1;
    QHBoxLayout* buttonRow_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QSize detailsSize_; // the list's first size when it is opened
};

// Shows a message and returns the result of the pressed button. DefaultButton
// is a button number (focused, pressed by Enter). Pos (-1, -1) centres the
// form on the target monitor; any other point is fitted into the work area.
// TimeOut > 0: the form closes itself after that many seconds with 1 while
// the caller's events keep being processed.
int ShowMessageDialog(const QString& Title, const QString& Msg, TMsgDlgType DlgType,
                      TMsgDlgButtons Buttons, int DefaultButton, QPoint Pos, double TimeOut,
                      TDefaultMonitor DefaultMonitor);
// Default button: OK if present, else Yes, else Retry.
int ShowMessageDialog(const QString& Title, const QString& Msg, TMsgDlgType DlgType,
                      TMsgDlgButtons Buttons, QPoint Pos, double TimeOut,
                      TDefaultMonitor DefaultMonitor);

bool ConfirmDialogAt(QPoint Pos, const QString& Title, const QString& Msg,
                     TDefaultMonitor DefaultMonitor = dmActiveForm);
bool ConfirmDialog(const QString& Title, const QString& Msg,
                   TDefaultMonitor DefaultMonitor = dmActiveForm);
int InfoDialogAt(QPoint Pos, const QString& Title, const QString& Msg,
                 TDefaultMonitor DefaultMonitor = dmActiveForm);
int InfoDialog(const QString& Title, const QString& Msg,
               TDefaultMonitor DefaultMonitor = dmActiveForm);
int InfoDialog(const QString& Msg, TDefaultMonitor DefaultMonitor = dmActiveForm);
int ErrorDialogAt(QPoint Pos, const QString& Title, const QString& Msg,
                  TDefaultMonitor DefaultMonitor = dmActiveForm);
int ErrorDialog(const QString& Msg, TDefaultMonitor DefaultMonitor = dmActiveForm);

// A message about a list (files not converted, say) of any length: the
// message, then the first kListDialogLines lines of the list (and "…" when
// there are more), with the whole list behind "Show details" in a
// scrollable area that can be selected and copied. The dialog keeps a
// normal size however long the list. Seam: recorded as a "message" whose
// text is the message as shown and whose details["lines"] is the list.
int ListDialog(const QString& Title, const QString& Msg, const QStringList& Lines, TMsgDlgType DlgType,
               TDefaultMonitor DefaultMonitor = dmActiveForm);
constexpr int kListDialogLines = 5;

} // namespace vexelto
