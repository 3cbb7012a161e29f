#pragma once

#include "support/PathUtils.h"

class QFontMetrics;

namespace vexelto {

// The path shortened with "..." until it fits maxWidth pixels in the font.
QString ShortenPathToWidth(const QString& path, const QFontMetrics& metrics, int maxWidth);

} // namespace vexelto
