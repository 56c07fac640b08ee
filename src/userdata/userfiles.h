// Small per-user files of the game: read with a size cap, written whole or
// not at all, and set aside under a new name when they can't be used.
//
// Only regular files are read or written. Nothing here blocks on a FIFO or
// reads a device, and a write never replaces anything but a regular file: a
// symbolic link is followed only to a regular file owned by the user the
// program runs as, which is then replaced in its own folder; any other link
// is refused.
#pragma once

#include "common/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// A file that is there but can never be read as ours, whoever tries: a
// folder, or a file its permissions keep from us. Setting it aside is the
// cure, as for a damaged file.
class UnusableFileError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// The file's bytes, or nothing when it does not exist. Throws
// UnusableFileError when it is a folder or may not be read, DecodeError when
// it is larger than `maxBytes` (no file of ours is, so it is somebody
// else's), and OsError when it is no regular file (a FIFO, a device, a link
// to either or to somebody else's file) or reading fails.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes);

// Replaces the file with `bytes`: a new file of a name of this process's own
// in the same folder, written whole, flushed to the disk and then renamed
// over the old one. A crash or a full disk leaves either the old file or the
// new one, never a part; a failed write leaves the old file as it was and no
// new file behind. The new file keeps the old one's permissions (0600 for a
// new one). Throws OsError naming the file when it can't be written, or when
// `path` is something else than a regular file (see above). `check`, when
// given, looks at the new file, flushed and still under its own name, and
// throws to leave the old one in place.
void writeFileAtomically(
    const QString &path, const QByteArray &bytes, const std::function<void(const QString &newFile)> &check = {});

// Renames the file to "<path>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3"...
// when that name is taken), so that a file the game can't use is kept for
// its owner instead of being overwritten. Returns the new path; throws
// OsError when the file can't be renamed.
QString setFileAside(const QString &path, const QDateTime &now);

// Removes the file if it exists; throws OsError when it exists and stays.
void removeFileIfPresent(const QString &path);

// Makes the folder (and those above it) when it is missing, as after the
// player removed the data folder during a game; a failure shows at the write
// that follows.
void makeFolderIfMissing(const QString &folder);

// An exclusive lock on "<folder>files.lock" (flock), held while it lives, so
// that copies of the game sharing a data folder take turns at its files. The
// file is there only while somebody holds it.
// Waits for a copy holding it; its holders keep it only for a read and a
// write of small files. Where the lock file can't be made (a folder that
// takes no writes) it holds nothing: nothing can be written there anyway.
// Waiting ends, with LockWaitGivenUp, once the flag set for the thread by
// setLockWaitGiveUp() is raised.
class LockWaitGivenUp : public OsError {
public:
    using OsError::OsError;
};
// The flag that ends the waits of DataFolderLock on the calling thread (the
// writer's, see userdata/filewriter.h); null: they wait for as long as it
// takes.
void setLockWaitGiveUp(const std::atomic<bool> *flag);

class DataFolderLock {
public:
    explicit DataFolderLock(const QString &folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    bool isHeld() const { return m_fd >= 0; }

private:
    QByteArray m_path;
    int m_fd = -1;
};
