// Picture files dropped on a widget.
#include "picture/picturedroptarget.h"

#include "common/guarded.h"
#include "picture/picturetransfer.h"

#include <QDropEvent>
#include <QWidget>

namespace {
// Only ever a copy: accepting a move would let the program the file came
// from delete it.
void acceptAsCopy(QDropEvent *event, bool picture)
{
    // A source that offers only a move is refused even when it holds a picture.
    if (picture && (event->possibleActions() & Qt::CopyAction)) {
        // Set before accepting, because the proposed action may be a move and accept() alone would
        // leave it in place.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
} // namespace

PictureDropTarget::PictureDropTarget(QWidget *target, std::function<void(const PictureFile &file)> dropped)
    : QObject(target)
    , m_dropped(std::move(dropped))
{
    // Without this Qt sends the widget no drag events, and the filter would have nothing to catch.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

// Returns true for the four drag events, so the target's own handlers never see them; other events
// take the normal path.
bool PictureDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
        runGuarded([&] {
            auto *enter = static_cast<QDragEnterEvent *>(event);
            // The data is examined once per entry; the frequent move events reuse the answer.
            m_dragHoldsPicture = droppedPictureFile(enter->mimeData()).has_value();
            acceptAsCopy(enter, m_dragHoldsPicture);
        });
        return true;
    case QEvent::DragMove:
        runGuarded([&] { acceptAsCopy(static_cast<QDragMoveEvent *>(event), m_dragHoldsPicture); });
        return true;
    case QEvent::DragLeave:
        m_dragHoldsPicture = false;
        event->accept();
        return true;
    case QEvent::Drop:
        runGuarded([&] {
            auto *drop = static_cast<QDropEvent *>(event);
            m_dragHoldsPicture = false;
            const std::optional<PictureFile> file = droppedPictureFile(drop->mimeData());
            acceptAsCopy(drop, file.has_value());
            // Accepted implies that `file` has a value, since acceptAsCopy() ignores the event
            // otherwise.
            if (drop->isAccepted())
                m_dropped(*file);
        });
        return true;
    default: return QObject::eventFilter(watched, event);
    }
}
