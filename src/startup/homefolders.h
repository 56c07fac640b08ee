// The environment that places the per-user files, checked before Qt reads it.
#pragma once

#include <QByteArray>

// The home folder to use: `home` (the HOME variable) when it is an absolute
// path, else `accountHome` (the account's home in the password database)
// when that is one; empty when neither is.
QByteArray usableHomeFolder(const QByteArray &home, const QByteArray &accountHome);

// Makes the per-user folders absolute for this process: HOME unset, empty
// or relative is set to the account's home, and a relative XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME or XDG_STATE_HOME is dropped (a base
// directory must be absolute; the default under HOME then applies). Without
// an absolute home anywhere HOME is left as it is. Call before the
// QApplication exists.
void settleHomeFolders();
