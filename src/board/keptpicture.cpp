// The board's picture, packed while the board does not need it decoded.
#include "board/keptpicture.h"

#include "common/backgroundjob.h"
#include "picture/picture.h"

#include <QTimer>
#include <QVariant>

#include <utility>

namespace {
// zlib's fastest level (as for the saved picture): on photos within 1 % of
// the size of its default level, at a quarter of the time.
constexpr int PackQuality = 80;

// Ends a job whose outcome nobody wants: its thread finishes on its own.
void drop(BackgroundJob *&job)
{
    if (!job)
        return;
    job->cancel();
    delete std::exchange(job, nullptr);
}
} // namespace

QImage makeShownPicture(const QImage &picture, int side)
{
    if (picture.width() > side || picture.height() > side) {
        // A picture decoded for a larger board: smoothed, or its detail
        // would break up into stray pixels.
        return picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage shown = picture;
    stretchBitmap(shown, side, side);
    return shown;
}

KeptPicture::KeptPicture(QObject *parent)
    : QObject(parent)
    , m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] { remake(); });
}

KeptPicture::~KeptPicture()
{
    drop(m_packing);
    drop(m_remaking);
}

void KeptPicture::set(const QImage &picture, int shownSide)
{
    drop(m_packing);
    drop(m_remaking);
    m_settle->stop();
    m_decoded = picture;
    m_packed = HeldPicture();
    m_size = picture.size();
    m_wantedSide = 0;
    if (!picture.isNull() && (picture.width() > shownSide || picture.height() > shownSide))
        pack();
}

void KeptPicture::pack()
{
    m_packing = new BackgroundJob(
        [picture = HeldPicture(m_decoded)](
            const BackgroundJob::Control &) { return QVariant::fromValue(picture.png(PackQuality)); },
        JobExitWaitMs, this);
    connect(m_packing, &BackgroundJob::finished, this, [this](const QVariant &result) {
        std::exchange(m_packing, nullptr)->deleteLater();
        // A picture that can't be packed stays decoded.
        const QByteArray bytes = result.toByteArray();
        if (bytes.isEmpty())
            return;
        m_packed = HeldPicture::packed(bytes, m_size);
        m_decoded = QImage();
    });
    connect(m_packing, &BackgroundJob::failed, this, [this] { std::exchange(m_packing, nullptr)->deleteLater(); });
    m_packing->start();
}

HeldPicture KeptPicture::held() const
{
    return m_decoded.isNull() ? m_packed : HeldPicture(m_decoded);
}

QImage KeptPicture::shownAt(int side, const QImage &stopGap)
{
    if (!m_decoded.isNull())
        return makeShownPicture(m_decoded, side);
    if (m_packed.isNull())
        return QImage();
    if (side != m_wantedSide) {
        m_wantedSide = side;
        drop(m_remaking);
        m_settle->start();
    }
    if (stopGap.isNull())
        return QImage();
    return stopGap.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

void KeptPicture::remake()
{
    drop(m_remaking);
    const int side = m_wantedSide;
    m_remaking = new BackgroundJob(
        [packed = m_packed.png(0), side](const BackgroundJob::Control &) {
            const QImage picture = QImage::fromData(packed, "PNG");
            return QVariant::fromValue(picture.isNull() ? QImage() : makeShownPicture(picture, side));
        },
        JobExitWaitMs, this);
    connect(m_remaking, &BackgroundJob::finished, this, [this, side](const QVariant &result) {
        std::exchange(m_remaking, nullptr)->deleteLater();
        const QImage shown = result.value<QImage>();
        if (side == m_wantedSide && !shown.isNull())
            emit shownReady(shown);
    });
    connect(m_remaking, &BackgroundJob::failed, this, [this] { std::exchange(m_remaking, nullptr)->deleteLater(); });
    m_remaking->start();
}
