#pragma once

#include "gui/MessageDialogs.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>

#include <vector>

class QCheckBox;
class QFontMetrics;
class QLabel;
class QPushButton;

namespace vexelto {

// Font styles of the option dialog's message, combined as a bit set.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// number × numerator / denominator rounded to the nearest integer (halves away
// from zero), computed without overflow; -1 when the denominator is 0 or the
// result does not fit, like the Windows function of that name.
int MulDiv(int number, int numerator, int denominator);

// Width of the widest of the CR LF separated lines in the given font.
int WidestLineWidth(const QString& Text, const QFontMetrics& Canvas);

// 1 plus the number of CR LF pairs in Text.
int LineCount(const QString& Text);

// Places a dialog at Pos (its bottom-left corner when Above is set), fitted
// into the work area. A negative coordinate means centred on the active
// window's monitor when shown: then nothing is moved and the result is true.
bool PositionDialog(QWidget& Dialog, QPoint Pos, bool Above);

// A dialog offering free buttons, always followed by Cancel, optionally with
// a check box. It lays itself out from the buttons, the text and the monitor's
// pixel density each time it is executed.
class TSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDialog(QWidget* parent = nullptr);

    // Result: the number of the pressed free button, plus 256 when the check
    // box was shown and ticked; -1 for Cancel, Escape or closing the window.
    // PreSelection: bits 0-7 the focused button, bit 8 the box (read only when
    // positive); negative or above the number of buttons focuses Cancel.
    int Execute(QPoint APos, const QString& ATitle, const QString& ACaption, TMsgDlgType DlgType,
                TFontStyles ACaptionFormat, const QStringList& AButtons, const QString& AOption,
                int ButtonWidth, int PreSelection, const QString& DefaultButton);

    QLabel* lbCaption = nullptr;
    QLabel* imgIcon = nullptr;
    QCheckBox* cbOption = nullptr;
    std::vector<QPushButton*> Buttons;  // the last one is Cancel
    int Selection = -1;

private:
    void FormCreate();
    void ButtonClick(int tag);
    int Scaled(int value) const;
    void LayOut(const QString& ACaption, TMsgDlgType DlgType, TFontStyles ACaptionFormat,
                const QStringList& AButtons, const QString& AOption, int ButtonWidth,
                int PreSelection, const QString& DefaultButton, const QRect& workArea);
    QPushButton* AddButton(int number, const QString& caption, int tag, int left, int top,
                           int width, int height);
    void RemoveButtons();
};

// Shows a fresh option dialog at DefaultDialogPos and returns its result.
int SelectOption(const QString& ATitle, const QString& ACaption, TMsgDlgType DlgType,
                 TFontStyles ACaptionFormat, const QStringList& AButtons, const QString& AOption,
                 int ButtonWidth, int PreSelection, const QString& DefaultButton);

} // namespace vexelto
