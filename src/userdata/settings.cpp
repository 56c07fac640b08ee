// Typed reads and writes of the values listed in the header.
#include "userdata/settings.h"

#include "common/appidentity.h"
#include "common/errors.h"
#include "localization/languagetexts.h"
#include "userdata/filewriter.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <utility>

namespace {
// Built per use, like the keys: a worker may run while statics go away.
QString section()
{
    return QString::fromLatin1(SettingsSection);
}
} // namespace

QString programSettingsPath()
{
    return appSettingsPath(appIdentity().title);
}

Settings::Settings(IniSettingsStore store)
    : m_store(std::move(store))
{
}

QString Settings::read(TextSetting setting) const
{
    // The default travels with the setting's constant, so callers can't disagree about what a
    // missing value means. The constant's type picks this overload or the integer one.
    return m_store.readText(section(), QString::fromLatin1(setting.key), QString::fromLatin1(setting.defaultValue));
}

int Settings::read(IntegerSetting setting) const
{
    return m_store.readInteger(section(), QString::fromLatin1(setting.key), setting.defaultValue);
}

void Settings::write(TextSetting setting, const QString &value)
{
    m_store.writeText(section(), QString::fromLatin1(setting.key), value);
}

void Settings::write(IntegerSetting setting, int value)
{
    m_store.writeInteger(section(), QString::fromLatin1(setting.key), value);
}

void Settings::write(const QMap<QString, QString> &values)
{
    // The whole map goes to the store in one call, so related values such as a width and a height
    // are written together.
    m_store.writeTexts(section(), values);
}

Settings openSettings(const QString &path)
{
    // Tested before the folder is worked out, because programSettingsPath() gives an empty path
    // when there is no configuration folder.
    if (path.isEmpty())
        throw OsError(ENOENT, translateText(QStringLiteral("The user has no configuration folder")).toStdString());
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath() also succeeds when the folder is already there, so every opening can call it. It
    // tells only success or failure, so the error code is the same whatever the cause.
    if (!QDir().mkpath(folder))
        throw OsError(EACCES, translateText(QStringLiteral("Cannot create the folder %1")).arg(folder).toStdString());
    return Settings(IniSettingsStore(path));
}

void changeProgramSettings(const QMap<QString, QString> &values, const SettingFailed &failed)
{
    FileWriter *writer = FileWriter::active();
    if (!writer) {
        // Here an exception reaches the caller and `failed` is not called; callers must be ready
        // for both ways of hearing about a failure.
        openSettings().write(values);
        return;
    }
    // An empty `why` means the write succeeded. `failed` may be empty too, as it is by default for
    // the update notices, and calling an empty std::function would throw. It is captured by copy
    // because the write can finish after this function has returned.
    const auto report = [failed](const QVariant &, const QString &why) {
        if (!why.isEmpty() && failed)
            failed(why);
    };
    const QString path = programSettingsPath();
    try {
        // The folder, made here as for any opening; a path that can't be
        // had fails as a write would.
        openSettings(path);
    } catch (const std::exception &e) {
        // Reported before this function returns, and nothing is queued. The caller's `failed` must
        // therefore cope with being called during the call itself as well as later.
        report(QVariant(), QString::fromUtf8(e.what()));
        return;
    }
    writer->changeSettings(path, section(), values, report);
}

void turnUpdateNoticesOff(const SettingFailed &failed)
{
    // Stored as the text "0", which the integer read turns back into 0. Taking the key from the
    // constant keeps writer and reader on the same entry.
    changeProgramSettings({{QString::fromLatin1(Setting::ShowUpdate.key), QStringLiteral("0")}}, failed);
}

void turnUpdateNoticesOn(const SettingFailed &failed)
{
    changeProgramSettings({{QString::fromLatin1(Setting::ShowUpdate.key), QStringLiteral("1")}}, failed);
}
