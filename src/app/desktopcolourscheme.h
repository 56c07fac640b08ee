// Whether the desktop asks for dark windows, followed while the game runs.
#pragma once

#include "app/style.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

class QPalette;

// True for a GTK theme whose name says it is dark: "Adwaita-dark",
// "Breeze-Dark", "Adwaita:dark" (GTK_THEME's theme:variant form).
bool gtkThemeNameIsDark(QStringView name);

// What a GTK settings.ini says: dark when it asks GTK applications to prefer
// a dark theme, or names a dark theme; nothing when it says neither.
std::optional<StyleVariant> variantFromGtkSettings(const QByteArray &settingsIni);

// The variant the desktop asks for without its settings portal: GTK_THEME,
// then the user's GTK 4 and GTK 3 settings.ini, then the palette of Qt's
// platform theme (a qt6ct palette, say), taken before the game set its own.
StyleVariant variantWithoutPortal(const QPalette &platformPalette);

// Asks the desktop's settings portal for its colour scheme (and, where the
// scheme states no preference, the GTK theme it names) and follows the
// portal's changes. Every call is asynchronous: the window's thread never
// waits for the bus. Until the portal answers, or where there is none,
// `withoutPortal` holds.
class DesktopColourScheme : public QObject {
    Q_OBJECT
public:
    DesktopColourScheme(QDBusConnection bus, StyleVariant withoutPortal, QObject *parent = nullptr);

    StyleVariant variant() const;

signals:
    void variantChanged(StyleVariant variant);

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &group, const QString &key);
    void take(const QString &group, const QString &key, const QVariant &value);
    void settle();

    QDBusConnection m_bus;
    StyleVariant m_withoutPortal;
    std::optional<uint> m_portalScheme; // 0 no preference, 1 dark, 2 light
    std::optional<QString> m_portalGtkTheme;
    StyleVariant m_variant;
};
