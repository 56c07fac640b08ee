// The network helper: the one part of the game that needs QtNetwork, a small
// program beside the game that makes one request and ends. Loading QtNetwork
// with its TLS, Kerberos and proxy libraries into the game itself would hold
// back the window's first paint, and would keep about 8 MiB of them resident
// for the whole game after a check that takes a second.
//
// The game writes one request to the helper's standard input and reads one
// answer from its standard output, both in the encoding below; nothing of
// either travels on the command line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The helper's file name, in the program's own folder.
inline constexpr const char *NetworkHelperFile = "tilvaro-network";

// The most either side reads from the other: a reply's body (MaxReplyBytes)
// as UTF-16 text, with room to spare. Anything longer is refused unread.
inline constexpr qint64 MaxHelperMessageBytes = 4 * 1024 * 1024;

struct HelperRequest {
    QString url;
    QStringList lines;
    int timeoutMs = 0;
};

// What httpPostForm() did: the reply's body, or the HttpError's message and
// status.
struct HelperAnswer {
    bool ok = false;
    QString text; // the body when ok, else the error's message
    int status = 0;
};

QByteArray encodeHelperRequest(const HelperRequest &request);
// Empty for anything that is not one whole request of this build's encoding.
std::optional<HelperRequest> decodeHelperRequest(const QByteArray &bytes);
QByteArray encodeHelperAnswer(const HelperAnswer &answer);
std::optional<HelperAnswer> decodeHelperAnswer(const QByteArray &bytes);
