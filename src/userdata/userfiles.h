// Small per-user files of the game: read with a size cap, written whole or
// not at all, and set aside under a new name when they can't be used.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The file's bytes, or nothing when it does not exist. Throws OsError when it
// exists but can't be read, and DecodeError when it is larger than
// `maxBytes` (no file of ours is, so it is somebody else's).
std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes);

// Replaces the file with `bytes` through a temporary file renamed over it, so
// a crash or a full disk leaves either the old file or the new one, never a
// part. Throws OsError naming the file when it can't be written.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Renames the file to "<path>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3"...
// when that name is taken), so that a file the game can't use is kept for
// its owner instead of being overwritten. Returns the new path; throws
// OsError when the file can't be renamed.
QString setFileAside(const QString &path, const QDateTime &now);

// Removes the file if it exists; throws OsError when it exists and stays.
void removeFileIfPresent(const QString &path);
