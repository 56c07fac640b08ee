// The game's per-user files of a benchmark run kept in a folder of its own:
// the saved game, the best results and the settings never touch the user's.
#pragma once

#include "common/appidentity.h"
#include "startup/versioninfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

inline void useBenchFolders(const QTemporaryDir &dir)
{
    AppIdentity identity
        = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
    identity.dataFolder = dir.path() + QLatin1Char('/');
    setAppIdentity(identity);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
}
