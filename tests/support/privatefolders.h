// Folders of the test's own for everything the game keeps per user, so that
// tests never meet each other's files (CTest runs them side by side) nor the
// user's: QStandardPaths' test mode under a private home (the settings
// file), and a private data folder (saved game, best results).
#pragma once

#include "common/appidentity.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

// QStandardPaths' test mode under a home of the test's own in `dir`: the
// settings file is the test's alone.
inline void usePrivateSettings(const QTemporaryDir &dir)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // The test-mode settings folder is read from HOME on every lookup.
    qputenv("HOME", QFile::encodeName(home));
    QStandardPaths::setTestModeEnabled(true);
}

// `identity` with its data folder in `dir`; HOME points into `dir` too.
inline AppIdentity withPrivateFolders(AppIdentity identity, const QTemporaryDir &dir)
{
    usePrivateSettings(dir);
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    identity.dataFolder = data + QLatin1Char('/');
    return identity;
}
