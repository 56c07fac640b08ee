// Fuzz target: the settings file with any content, read and then written as
// the update check does at every start.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "online/scrambledaddress.h"
#include "userdata/settingsstore.h"

#include <QDateTime>

using fuzz::require;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // QSettings keeps what it read of a file until its time stamp or size
    // changes: a time stamp of its own for each input keeps one input from
    // seeing another's.
    static qint64 serial = 0;
    const QString path = fuzz::scratchPath(QStringLiteral("settings.ini"));
    fuzz::writeFile(path, fuzz::bytesOf(data, size));
    QFile file(path);
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'000'000'000 + serial++);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(stamp, QFileDevice::FileModificationTime))
        fuzz::fail("cannot stamp the scratch file", path);
    file.close();

    const QString section = QString::fromLatin1(SettingsSection);
    IniSettingsStore store(path);
    for (const char *name : {"ShowUpdate", "HowMany", "LastUpdateCheckCount"}) {
        try {
            store.readInteger(section, QLatin1String(name), 0);
        } catch (const DecodeError &) {
        }
    }
    for (const char *name : {"LastUpdateCheck", "InstalledVersion", "CurrentVersion", "CurrentURL"}) {
        try {
            const QString text = store.readText(section, QLatin1String(name), QString());
            if (QLatin1String(name) == QLatin1String("CurrentURL"))
                unscrambleText(text);
        } catch (const DecodeError &) {
        }
    }

    try {
        store.writeInteger(section, QStringLiteral("HowMany"), 7);
        require(store.readInteger(section, QStringLiteral("HowMany"), -1) == 7, "a written count reads back");
    } catch (const OsError &) {
    }
    return 0;
}
