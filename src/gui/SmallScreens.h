#pragma once

#include <QRect>
#include <QSize>

#include <memory>

class QDialog;
class QScrollArea;
class QWidget;

namespace vexelto {

// Windows on small work areas (a laptop screen at twice the scale, say): a
// window keeps its designed size where that fits and may be made smaller,
// down to a few lines; what does not fit then scrolls, so every control can
// still be reached.

// The largest client size the window may have and still lie, frame
// included, inside the work area with the placement margins. Before the
// window is shown its frame is not known; a title bar is allowed for. No
// bound without a work area.
QSize ClientRoom(const QWidget& window, const QRect& workArea);
// The same on the work area where the window stands (nearest to its top-left corner).
QSize ClientRoom(const QWidget& window);

// A frameless scroll area around content, for a window that may be smaller
// than the content's minimum size: the content then scrolls (Tab keeps the
// focused control in view); larger, the content grows with the window.
QScrollArea* ShrinkableArea(QWidget* content, QWidget* parent = nullptr);

// A window of ours around one of Qt's dialogs (colour, files), whose
// smallest size may exceed a small screen: the window may be smaller, the
// dialog then scrolls inside it. It takes the dialog's size (its size hint
// when none was given), its title and its size grip; the dialog's OK and
// Cancel close it, so its exec() gives the dialog's result. It owns the
// dialog.
std::unique_ptr<QDialog> ScrollingWindow(QDialog* dialog, QWidget* parent);

} // namespace vexelto
