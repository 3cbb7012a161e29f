/*
 * Draws the four dialog-type icons with QPainter into transparent pixmaps, so they do not depend
 * on the desktop's icon theme. DialogTypeIcon checks the index and size, sizes the pixmap for the
 * device pixel ratio and passes an antialiased painter to one draw routine. That routine places
 * every shape as a fraction of the logical side s, and the three round icons share DrawDisc.
 */
#include "gui/DialogIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace vexelto {

namespace {

void DrawDisc(QPainter& p, const QRectF& box, QColor light, QColor dark)
{
    // The highlight sits up and to the left of centre and spreads over 70% of the width, so the
    // disc looks lit from the top left.
    QRadialGradient fill(box.center() - QPointF(box.width() * 0.15, box.height() * 0.2), box.width() * 0.7);
    fill.setColorAt(0.0, light);
    fill.setColorAt(1.0, dark);
    p.setPen(QPen(dark.darker(130), box.width() / 32.0));
    p.setBrush(fill);
    p.drawEllipse(box);
}

void DrawWarning(QPainter& p, qreal s)
{
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.06);
    triangle.lineTo(s * 0.97, s * 0.92);
    triangle.lineTo(s * 0.03, s * 0.92);
    triangle.closeSubpath();
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0.0, QColor(0xFF, 0xE0, 0x5A));
    fill.setColorAt(1.0, QColor(0xF0, 0xB0, 0x00));
    p.setPen(QPen(QColor(0x9A, 0x6B, 0x00), s / 24.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(QRectF(s * 0.44, s * 0.30, s * 0.12, s * 0.36), s * 0.05, s * 0.05);
    p.drawEllipse(QRectF(s * 0.435, s * 0.71, s * 0.13, s * 0.13));
}

void DrawError(QPainter& p, qreal s)
{
    DrawDisc(p, QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), QColor(0xF2, 0x5C, 0x54), QColor(0xC0, 0x1C, 0x28));
    p.setPen(QPen(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
    p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
}

void DrawInformation(QPainter& p, qreal s)
{
    DrawDisc(p, QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), QColor(0x62, 0xA0, 0xEA), QColor(0x1A, 0x5F, 0xB4));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(s * 0.43, s * 0.2, s * 0.14, s * 0.14));
    p.drawRoundedRect(QRectF(s * 0.435, s * 0.41, s * 0.13, s * 0.38), s * 0.04, s * 0.04);
}

void DrawConfirmation(QPainter& p, qreal s)
{
    DrawDisc(p, QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), QColor(0x57, 0xC7, 0x6A), QColor(0x26, 0x86, 0x3A));
    QFont font;
    font.setBold(true);
    // At s = 16 the glyph is round(10.56) = 11 pixels; the floor of 1 keeps a zero font size from
    // being asked for.
    font.setPixelSize(qMax(1, qRound(s * 0.66)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s, s * 1.02), Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

QPixmap DialogTypeIcon(int type, int size, qreal devicePixelRatio)
{
    if (type < 0 || type > 3 || size <= 0)
        return QPixmap();
    // A ratio of zero or less counts as 1; size 32 at ratio 1.5 gives a 48 by 48 pixmap that is
    // still painted with s = 32.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(qRound(size * dpr), qRound(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = size;
    switch (type) {
    case 0: DrawWarning(painter, s); break;
    case 1: DrawError(painter, s); break;
    case 2: DrawInformation(painter, s); break;
    // Only index 3 reaches here, since the check above rejects anything outside 0 to 3.
    default: DrawConfirmation(painter, s); break;
    }
    return pixmap;
}

} // namespace vexelto
