// Folders of the test's own for everything the game keeps per user, so that
// tests never meet each other's files (CTest runs them side by side) nor the
// user's: QStandardPaths' test mode under a private home (the settings
// file), and a private data folder (saved game, best results).
#pragma once

#include "common/appidentity.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

// `identity` with its data folder in `dir`; HOME points into `dir` too.
inline AppIdentity withPrivateFolders(AppIdentity identity, const QTemporaryDir &dir)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(home);
    QDir().mkpath(data);
    // The test-mode settings folder is read from HOME on every lookup.
    qputenv("HOME", QFile::encodeName(home));
    QStandardPaths::setTestModeEnabled(true);
    identity.dataFolder = data + QLatin1Char('/');
    return identity;
}
