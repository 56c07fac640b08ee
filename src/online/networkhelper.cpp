// The network helper: reads one request from its standard input, makes it
// with httpPostForm() and writes what came of it to its standard output.
#include "online/networkhelper.h"

#include "common/errors.h"
#include "online/httppost.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// The request, read to its end; empty when there is more than a request
// could ever be.
std::optional<HelperRequest> readRequest()
{
    QFile in;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes;
    while (bytes.size() <= MaxHelperMessageBytes) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > MaxHelperMessageBytes)
        return std::nullopt;
    return decodeHelperRequest(bytes);
}

HelperAnswer post(const HelperRequest &request)
{
    HelperAnswer answer;
    try {
        answer.text = httpPostForm(request.url, request.lines, request.timeoutMs);
        answer.ok = true;
    } catch (const HttpError &e) {
        answer.text = QString::fromUtf8(e.what());
        answer.status = e.status();
    } catch (const std::exception &e) {
        answer.text = QString::fromUtf8(e.what());
    } catch (...) {
        answer.text = QStringLiteral("Unknown failure");
    }
    return answer;
}
} // namespace

int main(int argc, char **argv)
{
    // Nobody would read the answer once the game is gone: end with it. The
    // game's thread that started this one waits for it to end, so the
    // signal comes no sooner than the game's end.
    const pid_t game = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != game)
        return 1;
    QCoreApplication app(argc, argv);
    const std::optional<HelperRequest> request = readRequest();
    if (!request) {
        std::fputs("tilvaro-network: no request on standard input\n", stderr);
        return 2;
    }
    const QByteArray answer = encodeHelperAnswer(post(*request));
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly) || out.write(answer) != answer.size() || !out.flush())
        return 1;
    return 0;
}
