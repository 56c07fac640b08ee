// The board on screen: the whole picture, and over it every tile that is not
// home with its sunken frame, the red frame of a first pick and the two tiles
// of a glide. It draws the game it is given and reports clicks; the rules
// live in Game.
#pragma once

#include "app/game.h"

#include <QImage>
#include <QWidget>

#include <optional>

class BoardView : public QWidget {
    Q_OBJECT
public:
    // The board is a square of this many pixels (at 96 dpi).
    static constexpr int BoardSide = 600;

    explicit BoardView(QWidget *parent = nullptr);

    // The picture shown under the tiles: stretched over the board without
    // smoothing, at the screen's device pixels. A null picture shows white,
    // with emptyBoardHint() across its middle while no game is on it.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // The picture as drawn, brought to the board's size at the device pixel
    // ratio; tiles are cut from exactly these pixels. Null while there is no
    // picture.
    const QImage &shownPicture() const { return m_shown; }

    // The game to draw; it must outlive the view or be replaced first.
    void setGame(const Game *game);
    // Repaints what a change of the game has touched: `before` is the game
    // as it was drawn last.
    void gameChanged(const Game &before);

    // The line an empty board shows: how to begin.
    static QString emptyBoardHint();

    // Geometry of a board of columns x rows over this view.
    BoardGeometry geometryFor(int columns, int rows) const;

    QSize sizeHint() const override { return QSize(BoardSide, BoardSide); }

signals:
    // A left click on the tile standing in `cell` (also on a gliding one).
    void tileClicked(Cell cell);
    // A left click on the picture where no tile, frame or cover lies.
    void pictureClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // What a click at a point reaches, top-most first.
    struct Target {
        enum Kind { None, Tile, Picture } kind = None;
        Cell cell;
        bool operator==(const Target &) const = default;
    };
    Target targetAt(QPoint point) const;
    void prepareShownPicture();
    // Everything that shows inside `area`, bottom to top.
    void paintArea(class QPainter &painter, const QRect &area) const;
    void paintHint(QPainter &painter) const;
    void paintFrame(QPainter &painter, const QRect &frame) const;
    void paintTile(QPainter &painter, Cell home, QPoint at) const;
    // The picture's `part` (in board coordinates) drawn over `target`.
    void paintPicturePart(QPainter &painter, const QRectF &target, const QRect &part) const;
    // The screen area a game occupies beyond the plain picture.
    QRegion dirtyRegion(const Game &game) const;

    QImage m_picture;
    QImage m_shown;
    qreal m_shownRatio = 0; // the device pixel ratio m_shown was made for
    const Game *m_game = nullptr;
    Target m_pressed;
};
