#include "gui/InputBox.h"

#include "gui/DialogAnswers.h"
#include "gui/MessageDialogs.h"
#include "support/BuiltInText.h"

#include <QFontMetrics>
#include <QInputDialog>

namespace vexelto {

namespace {

// Room for the window icon, three title-bar buttons and their padding, as
// common window managers draw them (openbox needs about 120 pixels).
constexpr int kTitleBarButtonsWidth = 160;

ShownDialog RecordOf(const QString& caption, const QString& prompt, const QString& value)
{
    ShownDialog record;
    record.kind = QStringLiteral("input");
    record.title = caption;
    record.text = prompt;
    record.buttons = {BuiltInText("OK"), BuiltInText("Cancel")};
    record.focusedButton = 0;
    record.details.insert(QStringLiteral("value"), value);
    return record;
}

// Wide enough for the caption (a path, often) and the prompt, as far as the
// work area allows: a title bar cuts a long caption short.
int FittingWidth(const QInputDialog& dialog, const QString& caption, const QString& prompt)
{
    QFont titleFont = dialog.font();
    titleFont.setBold(true); // as most title bars draw it
    const int title = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarButtonsWidth;
    const int text = dialog.fontMetrics().horizontalAdvance(prompt) + 2 * dialog.fontMetrics().averageCharWidth();
    int width = qMax(dialog.sizeHint().width(), qMax(title, text));
    const QRect area = TargetWorkArea(dmActiveForm);
    if (!area.isEmpty())
        width = qMin(width, area.width() - 40); // FitIntoWorkArea's margins
    return qMax(width, dialog.minimumSizeHint().width());
}

} // namespace

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value)
{
    if (auto answer = DialogAnswers::take(RecordOf(ACaption, APrompt, Value), QVariant())) {
        if (answer->typeId() != QMetaType::QString)
            return false;
        Value = answer->toString();
        return true;
    }

    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowFlags(DialogWindowFlags());
    dialog.setWindowTitle(ACaption);
    dialog.setLabelText(APrompt);
    dialog.setTextValue(Value);
    dialog.setOkButtonText(BuiltInText("OK"));
    dialog.setCancelButtonText(BuiltInText("Cancel"));
    dialog.resize(FittingWidth(dialog, ACaption, APrompt), dialog.sizeHint().height());
    PlaceDialog(dialog, QPoint(-1, -1), dmActiveForm);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = dialog.textValue();
    return true;
}

} // namespace vexelto
