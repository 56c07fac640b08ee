// The square part of a picture: the picture, reduced to fit, with a square
// frame the player moves; outside the frame the picture is dimmed.
#include "picture/squarepartdialog.h"

#include "localization/languagetexts.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The picture is shown within a square of this side (pixels at 96 dpi).
constexpr int ViewBox = 480;
// An arrow key moves the square by this part of the way it can go.
constexpr int StepsOverTheWay = 40;
constexpr QColor DimColour(0, 0, 0, 150);
} // namespace

// The picture with the square over it. The square is as long as the
// picture's shorter side and moves along the longer one; its place is kept
// in the picture's own pixels, so that what is shown never rounds it.
class SquarePartView : public QWidget {
public:
    SquarePartView(const QImage &picture, QWidget *parent)
        : QWidget(parent)
        , m_pictureSize(picture.size())
    {
        setObjectName(QStringLiteral("squarePartView"));
        setAccessibleName(translateText(QStringLiteral("Square part")));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::OpenHandCursor);
        // A picture is never mirrored, whatever the language.
        setLayoutDirection(Qt::LeftToRight);
        const QSize shown = picture.size().scaled(QSize(ViewBox, ViewBox), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        m_shown = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scale = double(shown.width()) / picture.width();
        setFixedSize(shown);
        m_offset = lastOffset() / 2;
    }

    QRect part() const
    {
        const int side = std::min(m_pictureSize.width(), m_pictureSize.height());
        return isWide() ? QRect(m_offset, 0, side, side) : QRect(0, m_offset, side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_shown);
        const QRect frame = shownFrame();
        const QRegion outside = QRegion(rect()).subtracted(frame);
        for (const QRect &r : outside)
            painter.fillRect(r, DimColour);
        // Black and white, one inside the other: one of them shows on any
        // picture.
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame.adjusted(1, 1, -2, -2));
        if (hasFocus()) {
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter.drawRect(frame.adjusted(3, 3, -4, -4));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        const QPoint at = event->position().toPoint();
        // Outside the square, the square comes to the press first.
        if (!shownFrame().contains(at))
            setOffset(
                int(std::lround(along(at) / m_scale)) - std::min(m_pictureSize.width(), m_pictureSize.height()) / 2);
        m_dragFrom = at;
        m_dragOffset = m_offset;
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return QWidget::mouseMoveEvent(event);
        const int moved = along(event->position().toPoint()) - along(m_dragFrom);
        setOffset(m_dragOffset + int(std::lround(moved / m_scale)));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return QWidget::mouseReleaseEvent(event);
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int step = std::max(1, lastOffset() / StepsOverTheWay);
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: setOffset(m_offset - step); break;
        case Qt::Key_Right:
        case Qt::Key_Down: setOffset(m_offset + step); break;
        case Qt::Key_Home: setOffset(0); break;
        case Qt::Key_End: setOffset(lastOffset()); break;
        default: QWidget::keyPressEvent(event);
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    bool isWide() const { return m_pictureSize.width() >= m_pictureSize.height(); }
    int lastOffset() const { return std::abs(m_pictureSize.width() - m_pictureSize.height()); }
    int along(QPoint point) const { return isWide() ? point.x() : point.y(); }

    void setOffset(int offset)
    {
        offset = std::clamp(offset, 0, lastOffset());
        if (offset == m_offset)
            return;
        m_offset = offset;
        update();
    }

    // The square as shown: its edges where the picture's pixels fall.
    QRect shownFrame() const
    {
        const QRect p = part();
        const auto shownAt = [this](int x) { return int(std::lround(x * m_scale)); };
        return QRect(QPoint(shownAt(p.left()), shownAt(p.top())),
            QPoint(shownAt(p.right() + 1) - 1, shownAt(p.bottom() + 1) - 1));
    }

    QSize m_pictureSize;
    QImage m_shown;
    double m_scale = 1;
    int m_offset = 0;
    bool m_dragging = false;
    QPoint m_dragFrom;
    int m_dragOffset = 0;
};

SquarePartDialog::SquarePartDialog(const QImage &picture, QWidget *parent)
    : QDialog(parent)
    , m_picture(picture)
    , m_view(new SquarePartView(picture, this))
{
    setObjectName(QStringLiteral("squarePartDialog"));
    setWindowTitle(translateText(QStringLiteral("Square Part of the Picture")));
    auto *hint
        = new QLabel(translateText(QStringLiteral(
                         "Drag the frame, or move it with the arrow keys, to choose the part of the picture to play.")),
            this);
    hint->setObjectName(QStringLiteral("squarePartHint"));
    hint->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("squarePartButtons"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(hint);
    column->addWidget(m_view, 0, Qt::AlignCenter);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    hint->setFixedWidth(std::max(m_view->width(), 320));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The arrow keys move the square from the start.
    m_view->setFocus(Qt::OtherFocusReason);
}

QRect SquarePartDialog::chosenPart() const
{
    return m_view->part();
}

QImage SquarePartDialog::chosenPicture() const
{
    return m_picture.copy(chosenPart());
}

std::optional<QImage> chooseSquarePart(const QImage &picture, QWidget *parent)
{
    if (picture.isNull() || picture.width() == picture.height())
        return picture;
    SquarePartDialog dialog(picture, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenPicture();
}
