// The settings file's format: one INI file per settings key, values in the
// section "Settings", every value as text. QSettings reads it; a change is
// written as a whole new text, made here in QSettings' own form.
// The program opens its settings and names their values only through
// userdata/settings.h; the store here knows no value's name.
#pragma once

#include <QMap>
#include <QString>

inline constexpr const char *SettingsSection = "Settings";

// A settings file larger than this is not ours: every read gives the
// default and every write fails, leaving it untouched. QSettings would parse
// it whole (about a second and 40 MB of memory per 20 MB); the largest value
// the game writes, the scrambled download address, is at most twice the
// 1 MiB reply it came in.
inline constexpr qint64 MaxSettingsFileBytes = 4 * 1024 * 1024;

// <user config folder>/<company>/ServiceModules/<keyName>.ini, e.g.
// ~/.config/Tambrix/ServiceModules/<md5Hex(appIdentity().title)>.ini.
QString settingsKeyPath(const QString &keyName);

// Reads and writes one settings file. Holds no open handle: every call goes
// to the file, so stores of the same file on different threads may be used
// side by side (writes within the process take turns).
//
// Only a regular file is read or written, or a link to a regular file of the
// user's own (its target is then replaced, in its own folder). Anything else
// at the path (a FIFO, a device, a folder, a link elsewhere) reads as missing
// and fails every write.
class IniSettingsStore {
public:
    explicit IniSettingsStore(QString fileName);
    const QString &fileName() const { return m_fileName; }

    // The value's text, or `defaultValue` when the section, the value or the
    // file is missing, unreadable or larger than MaxSettingsFileBytes. A
    // change queued on the FileWriter and not yet written reads as made
    // (userdata/filewriter.h). Throws
    // DecodeError when the value is not plain text (the file holds a list or
    // a typed value there).
    QString readText(const QString &section, const QString &name, const QString &defaultValue) const;
    // The value's text as a decimal 32-bit integer; `defaultValue` when it
    // is missing or its text is not such an integer. Throws like readText.
    int readInteger(const QString &section, const QString &name, int defaultValue) const;

    // Writes the value and flushes the file, through a new file beside it
    // renamed over the old one once its text has been read back whole (a
    // full disk leaves the old file as it was); throws OsError when it could
    // not be written, the path is no regular file, or the file is larger
    // than MaxSettingsFileBytes. Nothing is written anywhere else.
    void writeText(const QString &section, const QString &name, const QString &value);
    // Writes several values of `section` (name to text) at once, in one new
    // file, as writeText() writes one.
    void writeTexts(const QString &section, const QMap<QString, QString> &values);
    void writeInteger(const QString &section, const QString &name, int value);

private:
    QString m_fileName;
};

// The settings file of the program titled `appTitle`:
// settingsKeyPath(md5Hex(appTitle)). Empty when the user has no
// configuration folder.
QString appSettingsPath(const QString &appTitle);

// MD5 of the text with every UTF-16 unit of 128 or more taken as "?",
// as 32 capital hex digits.
QString md5Hex(const QString &text);
