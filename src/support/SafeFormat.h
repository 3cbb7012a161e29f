#pragma once

#include <QString>
#include <QVariantList>

namespace vexelto {

// Fills a format text with values, in the manner of the message texts of the
// catalogues: "%s" takes any value as text, "%d" a signed and "%u" an
// unsigned 32-bit number (a negative one wraps, as in C), "%x" the number in
// hexadecimal, "%%" a percent sign. A width may stand between "%" and the
// letter ("%5d", "%-5s": left-aligned). Values are inserted as they are, so a
// "%" inside a value is never read as a placeholder.
//
// A text that does not fit its values (an unknown placeholder, too few
// values, a text where a number belongs) gives the built-in text
// "Format error: " followed by the format text itself: a message is shown
// all the same, and nothing is thrown.
QString SafeFormat(const QString& format, const QVariantList& values);

} // namespace vexelto
