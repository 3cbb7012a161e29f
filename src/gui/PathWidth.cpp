/*
 * Measures each candidate text with the font's horizontal advance, so the generic path shortener
 * works in pixels.
 */
#include "gui/PathWidth.h"

#include <QFontMetrics>

namespace vexelto {

QString ShortenPathToWidth(const QString& path, const QFontMetrics& metrics, int maxWidth)
{
    return ShortenPathToWidth(
        path, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        maxWidth);
}

} // namespace vexelto
