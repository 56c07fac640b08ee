// The update check's menu item.
#include "online/updatenotificationsaction.h"

#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "online/updatenotice.h"
#include "userdata/settings.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// The check starts this long after the window, out of the start's way.
constexpr int CheckDelayMs = 1000;
} // namespace

UpdateNotificationsAction::UpdateNotificationsAction(std::optional<CheckTarget> target, QWidget *window)
    : QAction(translateText(QStringLiteral("&Update Notifications")), window)
    , m_target(std::move(target))
    , m_window(window)
    , m_startTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("updateNotificationsAction"));
    setCheckable(true);
    setChecked(true);
    // Available once this run's check has finished.
    setEnabled(false);
    // The toggle decides from the check mark as it was before the click, so
    // undo the flip QAction makes by itself first.
    connect(this, &QAction::triggered, this, guarded([this] {
        setChecked(!isChecked());
        toggle();
    }));

    m_startTimer->setObjectName(QStringLiteral("updateCheckTimer"));
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(CheckDelayMs);
    connect(m_startTimer, &QTimer::timeout, this, guarded([this] { startCheck(); }));
    if (m_target)
        m_startTimer->start();
}

void UpdateNotificationsAction::startCheck()
{
    if (!m_target || m_checker)
        return;
    // Once per run, in the background; it works on copies of what it reads,
    // so the window may close whenever the player likes.
    m_checker = new UpdateChecker(*m_target, this);
    connect(m_checker, &UpdateChecker::finished, this,
        [this](const UpdateCheckResult &result) { runGuarded([&] { showResult(result); }); });
    m_checker->start();
}

void UpdateNotificationsAction::showResult(const UpdateCheckResult &result)
{
    setEnabled(true);
    if (!result.showUpdates)
        setChecked(false);
    if (result.updateAvailable) // shows itself, and is only hidden when closed
        new UpdateNotice(result.latestVersion, result.downloadUrl, m_window);
}

void UpdateNotificationsAction::toggle()
{
    // Written in the background: the mark goes back, and the box says why,
    // when the choice could not be kept. Without a writer a failure throws
    // here, the mark left as it was.
    const bool show = !isChecked();
    const auto failed = [self = QPointer<UpdateNotificationsAction>(this), show](const QString &why) {
        if (self)
            self->setChecked(!show);
        showErrorBox(why);
    };
    if (show)
        turnUpdateNoticesOn(failed);
    else
        turnUpdateNoticesOff(failed);
    setChecked(show);
}
