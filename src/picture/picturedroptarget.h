// A widget that takes picture files dropped on it: anything else is refused
// while it is dragged, so the no-drop cursor shows, and a file is only ever
// copied from, never moved.
#pragma once

#include "picture/picture.h"

#include <QObject>

#include <functional>

class QWidget;

class PictureDropTarget : public QObject {
    Q_OBJECT
public:
    // `dropped` gets the dropped picture file's path, once the drop is over
    // for the program it came from. Lives as long as `target`.
    PictureDropTarget(QWidget *target, std::function<void(const PictureFile &file)> dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const PictureFile &file)> m_dropped;
    bool m_dragHoldsPicture = false; // the drag over the target, as its entry found it
};
