// httpPostForm for the game itself: each request made by the network helper,
// started from the program's own folder (never from a search path) and gone
// once it has answered, with QtNetwork and the TLS libraries it had loaded.
#include "online/httppost.h"
#include "online/networkhelper.h"

#include "common/errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {
// What the helper may take beyond the request's own bound: its start and
// its end, which the request's deadline does not cover.
constexpr int HelperStartAndEndMs = 5000;

// The helper never outlives the call: on every way out it is ended and
// reaped here, so no QProcess goes away with its program still running.
struct HelperEnder {
    QProcess &helper;
    ~HelperEnder()
    {
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(1000);
        }
    }
};
} // namespace

QString httpPostForm(const QString &url, const QStringList &lines, int timeoutMs)
{
    QProcess helper;
    helper.setProgram(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(NetworkHelperFile));
    // What the helper warns about goes where the game's own warnings go.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const HelperEnder ender {helper};

    QEventLoop loop;
    bool ended = false; // by the helper's end or failure, not by the thread's quit
    bool tooLong = false;
    bool timedOut = false;
    QByteArray output;
    QObject::connect(&helper, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&helper, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed) {
            ended = true;
            loop.quit();
        }
    });
    QObject::connect(&helper, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += helper.readAllStandardOutput();
        if (output.size() > MaxHelperMessageBytes) {
            tooLong = true;
            ended = true;
            helper.kill();
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        ended = true;
        helper.kill();
        loop.quit();
    });

    helper.start(QIODevice::ReadWrite);
    if (!helper.waitForStarted(HelperStartAndEndMs))
        throw HttpError(
            QStringLiteral("The network part could not be started: %1").arg(helper.errorString()).toStdString());
    helper.write(encodeHelperRequest(HelperRequest {url, lines, timeoutMs}));
    helper.closeWriteChannel();
    if (timeoutMs > 0)
        deadline.start(timeoutMs + HelperStartAndEndMs);
    // Returns at once on a thread that was told to quit; a quit() of this
    // thread ends it at once.
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    if (!ended)
        throw HttpError("The request was cancelled");
    if (timedOut)
        throw HttpError(QStringLiteral("No complete answer within %1 ms").arg(timeoutMs).toStdString());
    if (tooLong)
        throw HttpError("The network part answered too much");
    output += helper.readAllStandardOutput();
    const std::optional<HelperAnswer> answer = decodeHelperAnswer(output);
    if (!answer)
        throw HttpError(QStringLiteral("The network part %1 gave no answer").arg(helper.program()).toStdString());
    if (!answer->ok)
        throw HttpError(answer->text.toStdString(), answer->status);
    return answer->text;
}
