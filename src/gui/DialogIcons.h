#pragma once

#include <QPixmap>

namespace vexelto {

// The option dialog's own icons, drawn in code so they look the same on every
// desktop: 0 warning (yellow triangle with "!"), 1 error (red circle with a
// white cross), 2 information (blue circle with "i"), 3 confirmation (green
// circle with "?"). Transparent around the shape. A null pixmap for any other
// index. `size` is in device-independent pixels.
QPixmap DialogTypeIcon(int type, int size, qreal devicePixelRatio = 1.0);

} // namespace vexelto
