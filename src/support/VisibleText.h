#pragma once

#include <QString>

namespace vexelto {

// The text with every control character made visible, for showing a name
// that came from the file system: C0 controls and DEL as their Unicode
// control pictures (a line feed becomes "␊", so a name cannot break a
// message into lines that look like another message), C1 controls and the
// characters that reorder text (bidirectional overrides and isolates) as
// "<U+XXXX>". Everything else stays as it is.
QString ShowControlCharacters(const QString& text);

// An exact text (platform/NativePath.h: bytes that are not UTF-8 kept as
// U+DC80..U+DCFF) made safe and unambiguous for a terminal, where a name
// must neither act (escape sequences) nor pass for another name: the
// backslash doubled; tab, line feed and carriage return as \t, \n, \r;
// other C0 controls and DEL as three octal digits (\033); bytes that are not
// UTF-8, C1 controls and the characters that reorder text as \xHH for each
// of their bytes. Everything else stays as it is.
QString EscapedForTerminal(const QString& exact);

// The text with its first letter in upper case: reasons are written to
// follow a name ("x.png: not a PNG file"); standing alone they begin a
// sentence.
QString Capitalized(QString text);

} // namespace vexelto
