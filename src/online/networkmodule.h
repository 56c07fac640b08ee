// The network module: the one part of the game that needs QtNetwork, loaded
// from beside the program when the game first talks to the server. Loading
// QtNetwork with its TLS, Kerberos and proxy libraries at launch would hold
// back the window's first paint for a service that starts a second later.
#pragma once

#include <QString>
#include <QStringList>

// The module's file name, in the program's own folder.
inline constexpr const char *NetworkModuleFile = "tilvaro-network.so";

// The entry the module exports: httpPostForm() with its failure returned
// instead of thrown, so no exception crosses the module's edge. Returns 0
// with the reply's body in `reply`, or 1 with the HttpError's message and
// status in `error` and `status`. The name carries the entry's version: a
// module of another build is refused, never called the wrong way.
#define TILVARO_NETWORK_ENTRY "tilvaro_network_post_form_v1"
using NetworkPostForm
    = int (*)(const QString &url, const QStringList &lines, int timeoutMs, QString &reply, QString &error, int &status);
