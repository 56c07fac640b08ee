// The picture under the board, held as cheaply as it can be while the board
// stays sharp at every size: a picture larger than the board is packed
// losslessly (PNG) in the background and its decoded pixels let go, so that
// only the shown picture stays decoded; a new board size is made from the
// packed picture in the background, exactly as from the decoded one.
#pragma once

#include "picture/heldpicture.h"

#include <QImage>
#include <QObject>

class BackgroundJob;
class QTimer;

// The picture as the board shows it at side x side device pixels: reduced
// smoothly from a larger picture, else enlarged without smoothing; RGB32.
QImage makeShownPicture(const QImage &picture, int side);

class KeptPicture : public QObject {
    Q_OBJECT
public:
    // How long the board's size has to stay put before its sharp picture is
    // made: a window dragged larger makes one, not one per step.
    static constexpr int SettleMs = 100;

    explicit KeptPicture(QObject *parent = nullptr);
    // Cancels the work on its way; what it would have made is dropped.
    ~KeptPicture() override;

    // Replaces the picture. One larger than `shownSide` in either dimension
    // is packed, and its decoded pixels are let go once it is.
    void set(const QImage &picture, int shownSide);
    bool isNull() const { return m_size.isEmpty(); }
    // The picture as set; null once it is held packed.
    const QImage &decoded() const { return m_decoded; }
    // The picture as set, decoded or packed, for whoever keeps it longer
    // (a save written from the packed bytes needs no encode).
    HeldPicture held() const;

    // The picture made for a board of side x side device pixels: at once
    // from the decoded picture while it is held. Once it is packed,
    // `stopGap` (the board's picture at its last size) stands in, reduced or
    // enlarged smoothly, and the exact picture follows through shownReady.
    // Null when there is neither.
    QImage shownAt(int side, const QImage &stopGap);

signals:
    // The exact picture for the side last asked of shownAt().
    void shownReady(const QImage &shown);

private:
    void pack();
    void remake();

    QImage m_decoded;
    HeldPicture m_packed;
    QSize m_size;
    int m_wantedSide = 0; // the side shownAt() last made a stand-in for
    BackgroundJob *m_packing = nullptr;
    BackgroundJob *m_remaking = nullptr;
    QTimer *m_settle = nullptr;
};
