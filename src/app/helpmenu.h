// The main window's Help menu, and the icons of a menu looked up when it
// first opens.
#pragma once

#include "online/updatechecker.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QAction;
class QMainWindow;
class QMenu;

// Adds Help to the window's menu bar: Online Help (F1), Keyboard Shortcuts,
// update notifications, Language..., Send Feedback... and About....
// `updateCheck` is where the update check asks; without one nothing is
// checked.
void addHelpMenu(QMainWindow *window, std::optional<CheckTarget> updateCheck);

// The online help address for a product name.
QString onlineHelpUrl(const QString &productName);

// Gives each action its icon (a resource path, each with its @2x picture for
// high-density screens) when `menu` first opens rather than before the
// window's first paint, which shows no open menu.
void setIconsOnFirstOpening(QMenu *menu, const QList<std::pair<QAction *, QString>> &icons);
