// The small controls that make up the board: picture boxes, sunken frames
// and outline rectangles.
#pragma once

#include <QImage>
#include <QPen>
#include <QWidget>

// Shows an image stretched, without smoothing, over its own size. The shown
// pixels are exactly stretchBitmap(picture, width, height), the same pixels
// the tiles are cut from. Emits clicked() on a left-button click.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    // Swaps pictures with another box without copying pixels.
    void swapPicture(PictureBox &other);
    // What is painted: the picture brought to the box's size.
    const QImage &shownBitmap() const { return m_shown; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void refreshShown();
    QImage m_picture;
    QImage m_shown;
    bool m_pressed = false;
};

// A frame drawn as a sunken bevel; it takes the clicks on its lines and does nothing with them.
class BevelFrame : public QWidget {
    Q_OBJECT
public:
    explicit BevelFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
};

// A rectangle with a pen and an optional solid brush. It swallows every click on its area.
class ShapeRect : public QWidget {
    Q_OBJECT
public:
    ShapeRect(const QPen &pen, const QBrush &brush, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QPen m_pen;
    QBrush m_brush;
};
