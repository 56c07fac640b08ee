// Board controls.
#include "boardwidgets.h"

#include "app/picture.h"

#include <QMouseEvent>
#include <QPainter>

// Small widgets that paint the board and settle its mouse clicks. PictureBox keeps the source
// image beside a copy stretched to the box; setting, swapping and resizing refresh that copy, and
// painting only blits it. Presses are accepted, so they don't travel on to the parent widget.
PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    refreshShown();
    update();
}

// Both images change places, so two boxes of equal size, say 150 x 150, need no new stretching; a
// box whose size differs remakes its copy.
void PictureBox::swapPicture(PictureBox &other)
{
    m_picture.swap(other.m_picture);
    m_shown.swap(other.m_shown);
    if (m_shown.size() != size())
        refreshShown();
    if (other.m_shown.size() != other.size())
        other.refreshShown();
    update();
    other.update();
}

void PictureBox::refreshShown()
{
    if (m_picture.isNull()) {
        m_shown = QImage();
        return;
    }
    // The copy shares pixels until it is changed, so m_picture keeps its original size for later
    // stretches.
    m_shown = m_picture;
    stretchBitmap(m_shown, width(), height());
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_shown);
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    if (!m_picture.isNull() && m_shown.size() != size())
        refreshShown();
}

void PictureBox::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
    e->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    // Reset before clicked() goes out, so a slot finds the press already finished.
    m_pressed = false;
    e->accept();
    if (click)
        emit clicked();
}

BevelFrame::BevelFrame(QWidget *parent)
    : QWidget(parent)
{
}

void BevelFrame::paintEvent(QPaintEvent *)
{
    // A lowered frame: shadow outside on the top-left, highlight inside offset by one.
    QPainter p(this);
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(palette().color(QPalette::Dark));
    // Drawn last, so dark wins where the lines cross: in a 10-pixel box it spans 0 to 8, light 1
    // to 9.
    p.drawRect(r.adjusted(0, 0, -2, -2));
}

void BevelFrame::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

ShapeRect::ShapeRect(const QPen &pen, const QBrush &brush, QWidget *parent)
    : QWidget(parent)
    , m_pen(pen)
    , m_brush(brush)
{
}

void ShapeRect::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    // A pen of width 0 still paints one pixel, so it counts as 1.
    const int w = qMax(1, int(m_pen.widthF()));
    p.drawRect(rect().adjusted(0, 0, -w, -w));
}

void ShapeRect::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

void ShapeRect::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
}
