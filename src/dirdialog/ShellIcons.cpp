/*
 * Supplies the directory dialog's button icons. Each ShellIcon is first looked up by name in the
 * desktop's icon theme, and where the theme lacks it, a DrawnIconEngine paints a vector picture
 * instead. All the Draw functions paint on a 32 × 32 grid, and the engine scales and centres that
 * grid into whatever rectangle Qt asks for, so one picture serves every size. Draw sends an icon
 * to its painter, ThemeName gives its theme name, and ShellIconOf joins the two.
 */
#include "dirdialog/ShellIcons.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

namespace vexelto {

namespace {

// Everything is drawn on a 32 × 32 grid, scaled to the size asked for.
void DrawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(0xB0, 0x80, 0x10), 1));
    p.setBrush(QColor(0xE8, 0xB8, 0x3A));
    // The back of the folder with its tab at the upper left; the front panel drawn next covers its
    // lower part, so only the tab and the rim stay visible.
    p.drawPolygon(QPolygonF({{3, 8}, {12, 8}, {15, 11}, {29, 11}, {29, 27}, {3, 27}}));
    QLinearGradient front(0, 13, 0, 27);
    front.setColorAt(0, QColor(0xFF, 0xDD, 0x78));
    front.setColorAt(1, QColor(0xF2, 0xC0, 0x44));
    p.setBrush(front);
    p.drawRect(QRectF(3, 14, 26, 13));
}

void DrawScreen(QPainter& p, const QRectF& screen)
{
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), 1.5));
    p.setBrush(QColor(0x50, 0x50, 0x58));
    p.drawRoundedRect(screen, 2, 2);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, QColor(0x7E, 0xB6, 0xF0));
    glass.setColorAt(1, QColor(0x23, 0x65, 0xB8));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    // The glass is inset 2 grid units on every side, so a bezel of the frame's dark colour stays
    // around it.
    p.drawRect(screen.adjusted(2, 2, -2, -2));
}

void DrawDesktop(QPainter& p)
{
    // The screen ends at y 23, where the stand's neck begins, and the neck ends at 26, where the
    // foot begins, so the three parts touch without overlapping.
    DrawScreen(p, QRectF(3, 4, 26, 19));
    p.setBrush(QColor(0x60, 0x60, 0x68));
    p.drawRect(QRectF(13, 23, 6, 3));
    p.drawRoundedRect(QRectF(8, 26, 16, 3), 1, 1);
}

void DrawDocuments(QPainter& p)
{
    DrawFolder(p);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.setBrush(Qt::white);
    // A white sheet standing in the open folder, drawn after the folder's back so it covers the
    // back.
    p.drawRect(QRectF(9, 4, 14, 14));
    p.setPen(QPen(QColor(0x70, 0x8C, 0xB0), 1));
    for (int y = 7; y <= 13; y += 3)
        p.drawLine(QPointF(11, y), QPointF(21, y));
    // The front panel is drawn again over the sheet, here from y 16 rather than 14, so the sheet's
    // lower part is hidden and it looks tucked into the folder.
    QLinearGradient front(0, 15, 0, 27);
    front.setColorAt(0, QColor(0xFF, 0xDD, 0x78));
    front.setColorAt(1, QColor(0xF2, 0xC0, 0x44));
    p.setPen(QPen(QColor(0xB0, 0x80, 0x10), 1));
    p.setBrush(front);
    p.drawRect(QRectF(3, 16, 26, 11));
}

void DrawComputer(QPainter& p)
{
    QLinearGradient body(6, 0, 26, 0);
    body.setColorAt(0, QColor(0xD8, 0xD8, 0xDC));
    body.setColorAt(1, QColor(0xA0, 0xA0, 0xA8));
    p.setPen(QPen(QColor(0x50, 0x50, 0x58), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(7, 3, 18, 26), 2, 2);
    p.setPen(QPen(QColor(0x60, 0x60, 0x68), 1.5));
    p.drawLine(QPointF(10, 8), QPointF(22, 8));
    p.drawLine(QPointF(10, 12), QPointF(22, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xC8, 0x50));
    p.drawEllipse(QRectF(14.5, 22, 3, 3));
}

void DrawNetwork(QPainter& p)
{
    const QRectF globe(4, 4, 24, 24);
    QLinearGradient sea(globe.topLeft(), globe.bottomRight());
    sea.setColorAt(0, QColor(0x8C, 0xC8, 0xF4));
    sea.setColorAt(1, QColor(0x1C, 0x6C, 0xC0));
    p.setPen(QPen(QColor(0x14, 0x4C, 0x90), 1.2));
    p.setBrush(sea);
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xE8, 0xF4, 0xFF), 1));
    p.drawEllipse(QRectF(11, 4, 10, 24));
    p.drawLine(QPointF(16, 4), QPointF(16, 28));
    p.drawLine(QPointF(4, 16), QPointF(28, 16));
    p.drawLine(QPointF(6.5, 10), QPointF(25.5, 10));
    p.drawLine(QPointF(6.5, 22), QPointF(25.5, 22));
}

void DrawHome(QPainter& p)
{
    p.setPen(QPen(QColor(0x8C, 0x28, 0x1C), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xD0, 0x44, 0x30));
    p.drawPolygon(QPolygonF({{16, 3}, {30, 16}, {2, 16}}));
    p.setPen(QPen(QColor(0x70, 0x60, 0x50), 1.2));
    p.setBrush(QColor(0xF4, 0xEC, 0xDC));
    p.drawRect(QRectF(6, 16, 20, 13));
    p.setBrush(QColor(0x8C, 0x5A, 0x2C));
    p.drawRect(QRectF(13, 20, 6, 9));
}

void DrawUp(QPainter& p)
{
    p.setPen(QPen(QColor(0x1E, 0x70, 0x30), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x4C, 0xB8, 0x5C));
    p.drawPolygon(QPolygonF({{16, 3}, {28, 16}, {20, 16}, {20, 29}, {12, 29}, {12, 16}, {4, 16}}));
}

void DrawNewFolder(QPainter& p)
{
    DrawFolder(p);
    // The plus sign is stroked twice on the same lines: first 4 wide in dark green, then 2 wide in
    // light green, which leaves a dark outline around a light cross.
    p.setPen(QPen(QColor(0x1E, 0x70, 0x30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 3), QPointF(24, 13));
    p.drawLine(QPointF(19, 8), QPointF(29, 8));
    p.setPen(QPen(QColor(0x5C, 0xD0, 0x6C), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 4), QPointF(24, 12));
    p.drawLine(QPointF(20, 8), QPointF(28, 8));
}

void DrawOk(QPainter& p)
{
    p.setPen(QPen(QColor(0x1E, 0x8C, 0x3A), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{5, 17}, {13, 25}, {27, 7}}));
}

void DrawCancel(QPainter& p)
{
    p.setPen(QPen(QColor(0xC0, 0x1C, 0x28), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(25, 25));
    p.drawLine(QPointF(25, 7), QPointF(7, 25));
}

void Draw(ShellIcon icon, QPainter& p)
{
    switch (icon) {
    case ShellIcon::Desktop: DrawDesktop(p); break;
    case ShellIcon::Documents: DrawDocuments(p); break;
    case ShellIcon::Computer: DrawComputer(p); break;
    case ShellIcon::Network: DrawNetwork(p); break;
    case ShellIcon::Home: DrawHome(p); break;
    case ShellIcon::Up: DrawUp(p); break;
    case ShellIcon::NewFolder: DrawNewFolder(p); break;
    case ShellIcon::Ok: DrawOk(p); break;
    case ShellIcon::Cancel: DrawCancel(p); break;
    }
}

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(ShellIcon icon) : icon_(icon) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Save and restore wrap the work so the caller's painter gets back its transform, opacity
        // and render hints.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A disabled button's picture is faded rather than drawn in other colours.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        // The picture stays square and centred in the rectangle. For example, a 48 × 32 rect gives
        // side 32, so the grid moves 8 to the right and 0 down at scale 1; a 64 × 64 rect gives
        // scale 2.
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 32.0, side / 32.0);
        Draw(icon_, *painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap starts transparent, so only the drawn shapes show over the button.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The engine's only state is the icon, so a copy needs nothing more.
    QIconEngine* clone() const override { return new DrawnIconEngine(icon_); }

private:
    ShellIcon icon_;
};

const char* ThemeName(ShellIcon icon)
{
    switch (icon) {
    case ShellIcon::Desktop: return "user-desktop";
    case ShellIcon::Documents: return "folder-documents";
    case ShellIcon::Computer: return "computer";
    case ShellIcon::Network: return "network-workgroup";
    case ShellIcon::Home: return "go-home";
    case ShellIcon::Up: return "go-up";
    case ShellIcon::NewFolder: return "folder-new";
    case ShellIcon::Ok: return "dialog-ok";
    case ShellIcon::Cancel: return "dialog-cancel";
    }
    return "";
}

} // namespace

QIcon ShellIconOf(ShellIcon icon)
{
    // QIcon::fromTheme returns the drawn fallback whenever the theme has no picture of that name.
    return QIcon::fromTheme(QLatin1String(ThemeName(icon)), QIcon(new DrawnIconEngine(icon)));
}

} // namespace vexelto
