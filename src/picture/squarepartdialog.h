// The square part of a picture that is not square, chosen by the player: a
// square as tall as a wide picture (as wide as a tall one), placed by
// dragging its frame over the picture or with the arrow keys.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

#include <optional>

class SquarePartView;

class SquarePartDialog : public QDialog {
    Q_OBJECT
public:
    // Opens with the square in the middle of `picture`.
    explicit SquarePartDialog(const QImage &picture, QWidget *parent = nullptr);

    // The square chosen, in the picture's pixels.
    QRect chosenPart() const;
    // The picture's pixels inside it.
    QImage chosenPicture() const;

private:
    QImage m_picture;
    SquarePartView *m_view;
};

// The picture the board should show for `picture`: the picture itself when
// it is square, else the square part the player chooses; nothing when the
// player cancels.
std::optional<QImage> chooseSquarePart(const QImage &picture, QWidget *parent);
