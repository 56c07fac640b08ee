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
    m_waiting.clear();
    delete m_running; // cancels and waits, bounded
}

void PictureLoader::load(Work work)
{
    m_waiting.push_back({++m_latest, std::move(work)});
    startNext();
}

void PictureLoader::startNext()
{
    // One at a time: a single large picture in memory, and results in the
    // order they were asked for.
    while (!m_running && !m_waiting.empty()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (next.number != m_latest) {
            finish(next.number, Apply());
            continue;
        }
        const quint64 number = next.number;
        m_running = new BackgroundJob(
            [work = std::move(next.work)](const BackgroundJob::Control &) {
                Apply apply;
                try {
                    apply = work();
                } catch (...) {
                    apply = [error = std::current_exception()]() -> bool { std::rethrow_exception(error); };
                }
                return QVariant::fromValue(apply);
            },
            JobExitWaitMs, this);
        connect(m_running, &BackgroundJob::finished, this,
            [this, number](const QVariant &result) { jobEnded(number, result.value<Apply>()); });
        // Only what the work could not catch, running out of memory for its
        // result: the load is lost like a damaged file.
        connect(m_running, &BackgroundJob::failed, this, [this, number](const std::exception_ptr &error) {
            jobEnded(number, [error]() -> bool { std::rethrow_exception(error); });
        });
        m_running->start();
    }
}

void PictureLoader::jobEnded(quint64 number, const Apply &apply)
{
    m_running->deleteLater();
    m_running = nullptr;
    finish(number, apply);
}

void PictureLoader::finish(quint64 number, const Apply &apply)
{
    m_finished(number == m_latest ? apply : Apply());
    startNext();
}
