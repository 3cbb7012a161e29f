#pragma once

#include <QObject>
#include <QString>

namespace vexelto {

// Translates the window titles, label, button, group-box, action and menu
// texts, tool tips and placeholder texts of root and everything below it. An
// empty domain means "default". Each object remembers its source texts, so a
// second call (or a call after a change of language) starts from the English
// text, never from a translation.
void TranslateComponent(QObject* root, const QString& domain = QString());

// Objects of this class (and classes derived from it), with everything below
// them, are skipped by TranslateComponent.
void TP_GlobalIgnoreClass(const char* className);

} // namespace vexelto
