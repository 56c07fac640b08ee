// The update check: once per program run a background job asks the maker's
// server for the newest version, keeps what it learnt in the settings and
// publishes whether the update notice is due.
#pragma once

#include "common/appidentity.h"
#include "common/backgroundjob.h"

#include <QObject>
#include <QString>
#include <QUrl>

// Each of the two requests (secure, then plain) takes at most this long as a
// whole, so a check ends within 2 * CheckTimeoutMs however the server
// behaves. The plain request gets a time of its own: where HTTPS is silently
// dropped, the first one uses up all of its time.
inline constexpr int CheckTimeoutMs = 10000;

// How long an UpdateChecker that goes away waits for its run to end.
inline constexpr int CheckExitWaitMs = 1000;

// Where a run asks and what it takes as today.
struct CheckTarget {
    // Host (and port) of the maker's server and the check's path, no scheme:
    // "host/php/check2.php".
    QString endpoint;
    // Today in the user's short date format; compared as text, never parsed.
    QString today;
    QString machineIdPath = QStringLiteral("/etc/machine-id");
    // The bound of each request, CheckTimeoutMs unless a test says else.
    int timeoutMs = CheckTimeoutMs;
};

// The maker's server as built in, and the user's locale's date of today.
CheckTarget defaultCheckTarget();

// What one run learnt.
struct UpdateCheckResult {
    bool updateAvailable = false; // the update notice is due
    // False when the stored ShowUpdate is 0: notices are off and nothing was
    // asked. True when it is missing or unreadable.
    bool showUpdates = true;
    QString latestVersion; // version named by this run's valid reply; empty without one
    QString downloadUrl; // the stored address, then the one of this run's valid reply
    // What went wrong, messages joined by two carriage returns; empty when
    // nothing did. Not shown to the player.
    QString errorLog;
};

// The whole check, in order, on the calling thread: reads the settings file
// at `settingsPath`, counts the run, asks the server unless notices are off
// or five valid replies came in today, keeps a valid reply in the settings
// and decides whether the notice is due. Every failure is logged and makes
// the reply unused, except a failed secure request that the plain one makes
// good. A failed read of HowMany or a failed write of HowMany or
// InstalledVersion ends the run there, asking nothing. Always returns a
// result; nothing is thrown. `identity` names the program in the request;
// the run reads nothing else of the program's state.
UpdateCheckResult runUpdateCheck(const CheckTarget &target, const AppIdentity &identity, const QString &settingsPath);

// True when `version` with its "." removed is a decimal 32-bit integer.
bool isNumericVersion(const QString &version);

// The address the notice's link opens: the server's download address when it
// is an http or https address with a host, the home page otherwise. The
// server's text is never handed to the desktop as a file or another scheme.
QUrl downloadLinkTarget(const QString &downloadUrl, const QString &homeUrl);

// One update check on a BackgroundJob, for the main window to hold.
//
// Create, use and destroy it on the GUI thread. When created it copies
// appIdentity(), the target and this program's settings path; the job runs
// runUpdateCheck() on those copies. Once the run has ended, `finished` is
// emitted on this object's thread with what it learnt, once per check, also
// when the run failed (then updateAvailable is false and errorLog says why),
// unless the check was stopped first.
//
// stop() and destruction (with its parent when the program quits, before the
// application object goes) end a wait on the server at once: the requests
// fail, and no reply is used or stored. Destruction then waits up to
// CheckExitWaitMs for the run. A run held up anywhere else is left to end by
// itself: it touches nothing but its own copies.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit UpdateChecker(CheckTarget target, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Starts the run; later calls do nothing.
    void start();
    // True once `finished` has been emitted.
    bool isFinished() const { return m_finished; }
    // What `finished` carried; an empty result before.
    const UpdateCheckResult &result() const { return m_result; }
    // Gives the check up as destruction does, without a `finished`, and
    // waits up to `waitMs` for the run to end. True when no run goes on.
    bool stop(int waitMs = CheckExitWaitMs);

signals:
    void finished(const UpdateCheckResult &result);

private:
    void deliver(const UpdateCheckResult &result);

    BackgroundJob *m_job = nullptr; // a child, from start() on
    const CheckTarget m_target;
    const AppIdentity m_identity;
    const QString m_settingsPath;
    UpdateCheckResult m_result;
    bool m_finished = false;
};
