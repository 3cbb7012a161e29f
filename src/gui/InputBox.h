#pragma once

#include <QString>

namespace vexelto {

// A one-line text input with OK and Cancel. Value holds the initial text and,
// after OK, the text entered; the result is false (Value unchanged) for
// Cancel, Escape or closing the window.
//
// Test seam (DialogAnswers): recorded as kind "input" with the caption as
// title, the prompt as text and the initial text as details["value"]; a
// queued QString is the text entered, any other answer cancels.
bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value);

} // namespace vexelto
