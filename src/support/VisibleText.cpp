/*
 * Makes names readable without letting them act: EscapedForTerminal writes escapes,
 * ShowControlCharacters writes visible symbols, and both use ReordersText to catch the
 * bidirectional marks, embeddings, overrides and isolates.
 */
#include "support/VisibleText.h"

#include "platform/NativePath.h"

namespace vexelto {

namespace {

bool ReordersText(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
           || c == 0x061C;
}

// Lower-case hex: U+202E, whose UTF-8 is E2 80 AE, gives \xe2\x80\xae.
QString HexEscapes(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes)
        text += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0'));
    return text;
}

// Empty when the unit needs no escape. The octal form always has three digits, so ESC (27) gives
// \033 and no digit that follows can join it.
QString EscapedCharacter(char16_t c)
{
    switch (c) {
    case u'\\':
        return QStringLiteral("\\\\");
    case u'\t':
        return QStringLiteral("\\t");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    }
    if (c < 0x20 || c == 0x7F)
        return QStringLiteral("\\%1").arg(int(c), 3, 8, QLatin1Char('0'));
    if ((c >= 0x80 && c <= 0x9F) || ReordersText(c))
        return HexEscapes(QString(QChar(c)).toUtf8());
    return QString();
}

} // namespace

QString EscapedForTerminal(const QString& exact)
{
    QString shown;
    shown.reserve(exact.size());
    for (qsizetype i = 0; i < exact.size(); ++i) {
        const QChar unit = exact.at(i);
        // A valid pair is copied whole; a lone surrogate that EscapedByte leaves alone becomes
        // U+FFFD.
        if (unit.isHighSurrogate() && i + 1 < exact.size() && exact.at(i + 1).isLowSurrogate()) {
            shown += unit;
            shown += exact.at(++i);
        } else if (const int byte = EscapedByte(unit); byte >= 0) {
            shown += HexEscapes(QByteArray(1, static_cast<char>(byte)));
        } else if (const QString escape = EscapedCharacter(unit.unicode()); !escape.isEmpty()) {
            shown += escape;
        } else {
            shown += unit.isSurrogate() ? QChar(QChar::ReplacementCharacter) : unit;
        }
    }
    return shown;
}

QString ShowControlCharacters(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Line feed 0x0A becomes U+240A.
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

QString Capitalized(QString text)
{
    // Only the first UTF-16 unit changes; an empty text stays empty.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace vexelto
