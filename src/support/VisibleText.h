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

} // namespace vexelto
