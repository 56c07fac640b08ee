// httpPostForm for the game itself: through the network module, loaded once
// on first use from the program's own folder (never from a search path).
#include "online/httppost.h"
#include "online/networkmodule.h"

#include "common/errors.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {
struct LoadedModule {
    NetworkPostForm post = nullptr;
    QString error; // why the module couldn't be used
};

LoadedModule loadNetworkModule()
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(NetworkModuleFile);
    // Never unloaded: a QLibrary going away leaves the module loaded.
    QLibrary module(path);
    LoadedModule loaded;
    if (!module.load()) {
        loaded.error = QStringLiteral("The network part could not be loaded: %1").arg(module.errorString());
        return loaded;
    }
    loaded.post = reinterpret_cast<NetworkPostForm>(module.resolve(TILVARO_NETWORK_ENTRY));
    if (!loaded.post)
        loaded.error = QStringLiteral("The network part %1 belongs to another build").arg(path);
    return loaded;
}
} // namespace

QString httpPostForm(const QString &url, const QStringList &lines, int timeoutMs)
{
    // Loaded once for the whole run, by whichever thread asks first.
    static const LoadedModule module = loadNetworkModule();
    if (!module.post)
        throw HttpError(module.error.toStdString());
    QString reply;
    QString error;
    int status = 0;
    if (module.post(url, lines, timeoutMs, reply, error, status) != 0)
        throw HttpError(error.toStdString(), status);
    return reply;
}
