/*
 * Works out how much client room a window has in its work area, and wraps content, including Qt's
 * own dialogs, in scroll areas that ask for the full content size but may shrink below it.
 * ScrollingWindow puts a dialog, as a plain widget, inside such an area in a new window and
 * forwards its accept and reject.
 */
#include "gui/SmallScreens.h"

#include "gui/ScreenMonitors.h"

#include <QDialog>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace vexelto {

QSize ClientRoom(const QWidget& window, const QRect& workArea)
{
    // An empty work area means no bound.
    if (workArea.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame is the frame geometry minus the client size. Before the window is shown, or when
    // no frame is reported, only a title bar's height is allowed for.
    QSize frame = window.frameGeometry().size() - window.size();
    if (!window.isVisible() || frame.isEmpty())
        frame = QSize(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return (RoomInWorkArea(workArea) - frame).expandedTo(QSize(0, 0));
}

QSize ClientRoom(const QWidget& window)
{
    return ClientRoom(window, WorkAreaNearest(CurrentMonitors().Monitors(), window.pos()));
}

namespace {

// Asks for the room that shows all of the content, unlike a plain scroll
// area, which asks for a part of it: where there is room, nothing scrolls.
class TShrinkableArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->minimumSizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

} // namespace

QScrollArea* ShrinkableArea(QWidget* content, QWidget* parent)
{
    auto* area = new TShrinkableArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

} // namespace vexelto

namespace vexelto {

std::unique_ptr<QDialog> ScrollingWindow(QDialog* dialog, QWidget* parent)
{
    auto window = std::make_unique<QDialog>(parent);
    window->setWindowTitle(dialog->windowTitle());
    window->setSizeGripEnabled(dialog->isSizeGripEnabled());
    // WA_Resized shows whether a size was set explicitly; otherwise the dialog's size hint is
    // used.
    const QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    dialog->setSizeGripEnabled(false);
    // As a plain widget, the dialog sits inside the scroll area instead of opening its own window.
    dialog->setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ShrinkableArea(dialog, window.get()));
    // The dialog's OK and Cancel close the outer window, so the window's exec() returns the
    // dialog's result.
    QObject::connect(dialog, &QDialog::accepted, window.get(), &QDialog::accept);
    QObject::connect(dialog, &QDialog::rejected, window.get(), &QDialog::reject);
    window->resize(size);
    return window;
}

} // namespace vexelto
