// Background loads of pictures where only the latest counts.
#include "picture/pictureloader.h"

#include "common/backgroundjob.h"

#include <QVariant>

#include <exception>
#include <utility>

PictureLoader::PictureLoader(Finished finished, QObject *parent)
    : QObject(parent)
    , m_finished(std::move(finished))
{
}

PictureLoader::~PictureLoader()
{
    delete m_running; // cancels and waits, bounded
}

void PictureLoader::load(Work work)
{
    if (m_running) {
        // Overtaken: cancelled, so that its decode stops reading and its
        // thread ends on its own; deleting a cancelled job does not wait.
        // Its empty outcome comes on a later turn, before the new one's.
        m_running->cancel();
        delete std::exchange(m_running, nullptr);
        ++m_unreported;
        QMetaObject::invokeMethod(
            this,
            [this] {
                --m_unreported;
                m_finished(Apply());
            },
            Qt::QueuedConnection);
    }
    m_running = new BackgroundJob(
        [work = std::move(work)](const BackgroundJob::Control &control) {
            Apply apply;
            try {
                apply = work([&control] { return control.isCancelled(); });
            } catch (...) {
                apply = [error = std::current_exception()]() -> bool { std::rethrow_exception(error); };
            }
            return QVariant::fromValue(apply);
        },
        JobExitWaitMs, this);
    connect(
        m_running, &BackgroundJob::finished, this, [this](const QVariant &result) { jobEnded(result.value<Apply>()); });
    // Only what the work could not catch, running out of memory for its
    // result: the load is lost like a damaged file.
    connect(m_running, &BackgroundJob::failed, this,
        [this](const std::exception_ptr &error) { jobEnded([error]() -> bool { std::rethrow_exception(error); }); });
    m_running->start();
}

void PictureLoader::jobEnded(const Apply &apply)
{
    std::exchange(m_running, nullptr)->deleteLater();
    m_finished(apply);
}
