// The home folder and the XDG base directories, made absolute at start.
#include "startup/homefolders.h"

#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {
bool isAbsolute(const QByteArray &path)
{
    return path.startsWith('/');
}

QByteArray accountHomeFolder()
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize));
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return QByteArray(found->pw_dir);
}
} // namespace

QByteArray usableHomeFolder(const QByteArray &home, const QByteArray &accountHome)
{
    if (isAbsolute(home))
        return home;
    if (isAbsolute(accountHome))
        return accountHome;
    return {};
}

void settleHomeFolders()
{
    // Qt takes an unset or empty HOME for "/" and a relative one as it is,
    // relative to wherever the game was started: the settings and the saved
    // game would land in the root folder or in the working folder.
    const QByteArray home = qgetenv("HOME");
    if (!isAbsolute(home)) {
        const QByteArray usable = usableHomeFolder(home, accountHomeFolder());
        if (!usable.isEmpty())
            qputenv("HOME", usable);
    }
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        if (qEnvironmentVariableIsSet(name) && !isAbsolute(qgetenv(name)))
            qunsetenv(name);
    }
}
