// The update check: once per program run a worker thread asks the maker's
// server for the newest version, keeps what it learnt in the settings and
// publishes whether the update notice is due.
#pragma once

#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>

// Results of the run, written only by the worker. CheckerDone is written last
// (release); read it with acquire before reading any of the others.
extern std::atomic<bool> CheckerDone;
extern bool UpdateAvailable; // the update notice is due
extern int ShowUpdateValue; // ShowUpdate as the run read it; 1 when unreadable
extern QString LatestVersion; // version named by the last valid reply
extern QString DownloadUrl; // the stored address, then the last valid reply's

// Each of the two requests (secure, then plain) waits at most this long for
// the connection and again for the reply.
inline constexpr int CheckTimeoutMs = 10000;

// Where a run asks and what it takes as today.
struct CheckTarget {
    // Host (and port) of the maker's server and the check's path, no scheme:
    // "host/php/check2.php".
    QString endpoint;
    // Today in the user's short date format; compared as text, never parsed.
    QString today;
    QString machineIdPath = QStringLiteral("/etc/machine-id");
};

// The maker's server as built in, and the user's locale's date of today.
CheckTarget defaultCheckTarget();

// The whole check, in order: reads the settings, counts the run, asks the
// server unless notices are off or five valid replies came in today, keeps
// a valid reply in the settings and decides UpdateAvailable. Every failure is
// logged to the run error log and makes the reply unused, except a failed
// secure request that the plain one makes good. Sets CheckerDone at the end.
// A failed read of HowMany or a failed write of HowMany or InstalledVersion
// escapes, leaving CheckerDone false. Blocks the calling thread.
void runCheck(const CheckTarget &target);

// True when `version` with its "." removed is a decimal 32-bit integer.
bool isNumericVersion(const QString &version);

// The address the notice's link opens: the server's download address when it
// is an http or https address with a host, the home page otherwise. The
// server's text is never handed to the desktop as a file or another scheme.
QUrl downloadLinkTarget(const QString &downloadUrl, const QString &homeUrl);

// The worker thread. It frees itself when it has finished; nobody keeps a
// pointer to it. Create it on the GUI thread and start() it once.
class TChecker : public QThread {
    Q_OBJECT
public:
    explicit TChecker(CheckTarget target = defaultCheckTarget());

    // Ends a run that is still waiting for the server (its request fails and
    // no reply is used) and waits up to `waitMs` for the thread to finish.
    // Runs by itself when the application is about to quit, so a run never
    // outlives the program's globals.
    void StopForExit(int waitMs = 2000);

protected:
    void run() override;
    void Execute();

private:
    CheckTarget m_target;
};
