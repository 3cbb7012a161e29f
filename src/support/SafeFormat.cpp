/*
 * Builds messages by walking the format text once, copying plain characters and putting the next
 * value from the list in place of each placeholder. Formatted gives nullopt on any mismatch, and
 * SafeFormat turns that into the built-in error text instead of throwing. Converted picks the
 * conversion by its letter, and WholeNumber lets the number letters accept only values that hold
 * an integer.
 */
#include "support/SafeFormat.h"

#include "support/BuiltInText.h"

#include <optional>

namespace vexelto {

namespace {

std::optional<qint64> WholeNumber(const QVariant& value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // toLongLong also reads texts and rounds doubles: only numbers count here.
    const bool isNumber = value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Double
                          && value.typeId() != QMetaType::Float;
    if (!ok || !isNumber)
        return std::nullopt;
    return number;
}

std::optional<QString> Converted(QChar type, const QVariant& value)
{
    if (type == QLatin1Char('s'))
        return value.toString();
    const std::optional<qint64> number = WholeNumber(value);
    if (!number)
        return std::nullopt;
    switch (type.unicode()) {
    // The casts keep the low 32 bits: -1 gives "4294967295" with "%u" and "FFFFFFFF" with "%x".
    case 'd': return QString::number(qint32(*number));
    case 'u': return QString::number(quint32(*number));
    case 'x': return QString::number(quint32(*number), 16).toUpper();
    default: return std::nullopt;
    }
}

std::optional<QString> Formatted(const QString& format, const QVariantList& values)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        // A lone "%" at the end of the format is an error.
        if (++i >= format.size())
            return std::nullopt;
        if (format.at(i) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            continue;
        }
        const bool leftAligned = format.at(i) == QLatin1Char('-');
        if (leftAligned)
            ++i;
        int width = 0;
        // Reading stops once width reaches 1000: in "%12345d" the width is 1234 and "5" is taken
        // as the letter, an unknown one.
        while (i < format.size() && format.at(i).isDigit() && width < 1000)
            width = width * 10 + format.at(i++).digitValue();
        if (i >= format.size() || next >= values.size())
            return std::nullopt;
        // Lowercased, so "%D" and "%X" are accepted; hex output is still upper case.
        const std::optional<QString> text = Converted(format.at(i).toLower(), values.at(next++));
        if (!text)
            return std::nullopt;
        // The width only pads; a longer text is never cut.
        result += leftAligned ? text->leftJustified(width) : text->rightJustified(width);
    }
    return result;
}

} // namespace

QString SafeFormat(const QString& format, const QVariantList& values)
{
    if (std::optional<QString> text = Formatted(format, values))
        return *text;
    return BuiltInText("Format error: ") + format;
}

} // namespace vexelto
