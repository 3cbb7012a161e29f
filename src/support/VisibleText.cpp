#include "support/VisibleText.h"

namespace vexelto {

namespace {

bool ReordersText(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
           || c == 0x061C;
}

} // namespace

QString ShowControlCharacters(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x20)
            shown += QChar(char16_t(0x2400 + c));
        else if (c == 0x7F)
            shown += QChar(char16_t(0x2421));
        else if ((c >= 0x80 && c <= 0x9F) || ReordersText(c))
            shown += QStringLiteral("<U+%1>").arg(int(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += qc;
    }
    return shown;
}

} // namespace vexelto
