// Following the desktop's choice of light or dark windows.
#include "app/desktopcolourscheme.h"

#include "common/guarded.h"

#include <QColor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Settles whether windows are light or dark. A DesktopColourScheme starts with the fallback it is
// given, then asks the desktop portal for two settings without waiting and listens for their
// changes. Replies and change signals both end in take(), which stores the value, and settle(),
// which ranks what is stored and emits variantChanged when the outcome differs. The free functions
// work out a variant without the portal, from the environment, GTK settings files and a palette.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString ColourSchemeKey = QStringLiteral("color-scheme");
const QString InterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString GtkThemeKey = QStringLiteral("gtk-theme");
// A portal being started on demand takes a moment; the game looks as the
// fallback says meanwhile.
constexpr int PortalTimeoutMs = 5000;
// A settings file is a few lines; a larger one is no GTK settings file.
constexpr qint64 MaxSettingsBytes = 64 * 1024;

// The portal's Read wraps the value in one variant more than it says.
QVariant unwrapped(QVariant value)
{
    // Peels off as many layers as there are, so replies and change signals can share take(); a
    // plain value passes unchanged.
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that can't be opened gives the same empty array as an empty one, which
    // variantFromGtkSettings answers with no variant.
    return file.read(MaxSettingsBytes);
}
} // namespace

bool gtkThemeNameIsDark(QStringView name)
{
    // The word must stand alone between separators or the ends of the name: "Adwaita-dark" and
    // "Adwaita:dark" match, "Darkly" does not.
    static const QRegularExpression dark(
        QStringLiteral("(^|[-_:. ])dark($|[-_:. ])"), QRegularExpression::CaseInsensitiveOption);
    return dark.match(name).hasMatch();
}

std::optional<StyleVariant> variantFromGtkSettings(const QByteArray &settingsIni)
{
    // Both keys are collected before either decides, so their order in the file does not matter.
    std::optional<StyleVariant> fromTheme;
    std::optional<StyleVariant> fromPreference;
    bool inSettings = false;
    for (QByteArray line : settingsIni.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inSettings = line == "[Settings]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSettings || equals < 0 || line.startsWith('#'))
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed().toLower();
        if (key == "gtk-application-prefer-dark-theme") {
            // Other values, such as 0, leave the preference unset, so the theme name still counts.
            if (value == "1" || value == "true")
                fromPreference = StyleVariant::Dark;
        } else if (key == "gtk-theme-name") {
            fromTheme = gtkThemeNameIsDark(QString::fromUtf8(value)) ? StyleVariant::Dark : StyleVariant::Light;
        }
    }
    if (fromPreference)
        return fromPreference;
    // A light theme name is not reported as Light: the empty result lets variantWithoutPortal go
    // on to the next file and at last to the palette.
    if (fromTheme == StyleVariant::Dark)
        return fromTheme;
    return std::nullopt;
}

StyleVariant variantWithoutPortal(const QPalette &platformPalette)
{
    const QString gtkTheme = qEnvironmentVariable("GTK_THEME");
    // When set, the variable decides alone, for light as well as dark.
    if (!gtkTheme.isEmpty())
        return gtkThemeNameIsDark(gtkTheme) ? StyleVariant::Dark : StyleVariant::Light;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The first file with an answer wins, so gtk-4.0 goes before gtk-3.0.
    for (const char *folder : {"gtk-4.0", "gtk-3.0"})
        if (const auto variant = variantFromGtkSettings(
                readSmallFile(config + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini"))))
            return *variant;
    const QColor window = platformPalette.color(QPalette::Window);
    const QColor text = platformPalette.color(QPalette::WindowText);
    // Text lighter than its background means dark: window 30 and text 220 give Dark. Equal
    // lightness gives Light.
    return window.lightness() < text.lightness() ? StyleVariant::Dark : StyleVariant::Light;
}

DesktopColourScheme::DesktopColourScheme(QDBusConnection bus, StyleVariant withoutPortal, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_withoutPortal(withoutPortal)
    , m_variant(withoutPortal)
{
    // Without a bus the fallback stays for the object's whole life.
    if (!m_bus.isConnected())
        return;
    // The slot's argument type is looked up by name as the signal is hooked up.
    qRegisterMetaType<QDBusVariant>();
    // Hooked up before the first reads, so that a change made while they are under way is not
    // missed.
    m_bus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(AppearanceGroup, ColourSchemeKey);
    read(InterfaceGroup, GtkThemeKey);
}

StyleVariant DesktopColourScheme::variant() const
{
    return m_variant;
}

void DesktopColourScheme::read(const QString &group, const QString &key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, QStringLiteral("Read"));
    call << group << key;
    // The call returns at once. As a child of this object, the watcher goes with it if no reply
    // has come by then.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, PortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // Deleted later, not here, because the watcher is still emitting the signal that runs this
        // lambda.
        watcher->deleteLater();
        // No portal, or one without the setting: the fallback stands.
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (!reply.isError())
            runGuarded([&] { take(group, key, reply.value().variant()); });
    });
}

void DesktopColourScheme::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    runGuarded([&] { take(group, key, value.variant()); });
}

void DesktopColourScheme::take(const QString &group, const QString &key, const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    if (group == AppearanceGroup && key == ColourSchemeKey) {
        bool ok = false;
        const uint scheme = plain.toUInt(&ok);
        // A value that is no number leaves the last good one in place.
        if (!ok)
            return;
        m_portalScheme = scheme;
    } else if (group == InterfaceGroup && key == GtkThemeKey) {
        if (plain.typeId() != QMetaType::QString)
            return;
        m_portalGtkTheme = plain.toString();
    } else {
        return;
    }
    settle();
}

void DesktopColourScheme::settle()
{
    // Worked out afresh from the stored values each time, so the order in which replies arrive
    // does not matter. A scheme of 1 or 2 outranks the theme name: with "Adwaita-dark", scheme 2
    // gives Light, while scheme 0 gives Dark.
    StyleVariant variant = m_withoutPortal;
    if (m_portalScheme == 1u)
        variant = StyleVariant::Dark;
    else if (m_portalScheme == 2u)
        variant = StyleVariant::Light;
    else if (m_portalGtkTheme)
        variant = gtkThemeNameIsDark(*m_portalGtkTheme) ? StyleVariant::Dark : StyleVariant::Light;
    if (variant == m_variant)
        return;
    // Stored before the signal goes out, so a slot that calls variant() already gets the new
    // value.
    m_variant = variant;
    emit variantChanged(variant);
}
