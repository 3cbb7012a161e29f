#include "gui/InputBox.h"

#include "gui/DialogAnswers.h"
#include "gui/MessageDialogs.h"
#include "support/BuiltInText.h"

#include <QInputDialog>

namespace vexelto {

namespace {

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
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = dialog.textValue();
    return true;
}

} // namespace vexelto
