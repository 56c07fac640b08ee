// The Help menu: help, the list of keys, update notices, language,
// feedback and About.
#include "app/helpmenu.h"

#include "about/aboutwindow.h"
#include "app/playerquestions.h"
#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "feedback/feedbackwindow.h"
#include "localization/customdialog.h"
#include "localization/documentwindow.h"
#include "localization/languagechoice.h"
#include "localization/languagetexts.h"
#include "localization/languagewindow.h"
#include "online/updatenotificationsaction.h"
#include "startup/languagestartup.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

// Builds the Help menu on the window's menu bar and wires its items to the windows and the web
// page they open. Each item's work runs inside guarded() and only when it is chosen, so the help
// address is put together from the product name at that moment. Icons are left to a one-time
// handler on the menu's first opening, which the Game menu uses as well.
void addHelpMenu(QMainWindow *window, std::optional<CheckTarget> updateCheck)
{
    QMenu *helpMenu = window->menuBar()->addMenu(translateText(QStringLiteral("&Help")));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    QAction *onlineHelpAction = helpMenu->addAction(translateText(QStringLiteral("Online &Help")), window,
        guarded([window] { openAddress(QUrl(onlineHelpUrl(appIdentity().productName)), window); }));
    onlineHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    // The default context would answer F1 only while the main window is active; this one covers
    // the application's other windows too.
    onlineHelpAction->setShortcutContext(Qt::ApplicationShortcut);
    QAction *shortcutsAction = helpMenu->addAction(translateText(QStringLiteral("&Keyboard Shortcuts")), window,
        guarded([window] { showKeyboardShortcuts(window); }));
    QAction *howToPlayAction = helpMenu->addAction(
        translateText(QStringLiteral("How to &Play")), window, guarded([window] { showHowToPlay(window); }));
    howToPlayAction->setObjectName(QStringLiteral("howToPlayAction"));
    helpMenu->addSeparator();
    // `updateCheck` is moved from here and holds nothing useful afterwards.
    helpMenu->addAction(new UpdateNotificationsAction(std::move(updateCheck), window));
    helpMenu->addSeparator();
    // A new window each time. The language window hands a confirmed choice
    // back, kept for the restart that follows; the feedback and About
    // windows free themselves when they close.
    QAction *languageAction
        = helpMenu->addAction(translateText(QStringLiteral("&Language...")), window, guarded([window] {
              // Lives on the stack: exec() returns only once the window has closed, so the
              // callback cannot outlast it.
              LanguageWindow languages(window, [](const QString &fileName) {
                  storeLanguageChoice(languageNameFromFile(fileName), [](const QString &why) { showErrorBox(why); });
              });
              languages.exec();
          }));
    QAction *sendFeedbackAction = helpMenu->addAction(translateText(QStringLiteral("Send &Feedback...")), window,
        guarded([window] { (new FeedbackWindow(window))->exec(); }));
    QAction *aboutAction = helpMenu->addAction(
        translateText(QStringLiteral("&About...")), window, guarded([window] { (new AboutWindow(window))->exec(); }));

    onlineHelpAction->setObjectName(QStringLiteral("onlineHelpAction"));
    shortcutsAction->setObjectName(QStringLiteral("keyboardShortcutsAction"));
    languageAction->setObjectName(QStringLiteral("languageAction"));
    sendFeedbackAction->setObjectName(QStringLiteral("sendFeedbackAction"));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
    setIconsOnFirstOpening(helpMenu,
        {{onlineHelpAction, QStringLiteral(":/icons/help.png")}, {languageAction, QStringLiteral(":/icons/flag.png")},
            {sendFeedbackAction, QStringLiteral(":/icons/feedback.png")},
            {aboutAction, QStringLiteral(":/icons/about.png")}});
}

// Lower-cases the name and turns each space into a hyphen, so "Blue Tiles" ends the address with
// /help/blue-tiles/. Two spaces give two hyphens, and other characters pass through unchanged.
QString onlineHelpUrl(const QString &productName)
{
    QString slug = productName.toLower();
    slug.replace(QLatin1Char(' '), QLatin1Char('-'));
    // One arg() call fills both places in a single pass, so a "%2" inside the host would not be
    // replaced.
    return QStringLiteral("http://%1/help/%2/").arg(QString::fromLatin1(BuildConfig::WebHost), slug);
}

void setIconsOnFirstOpening(QMenu *menu, const QList<std::pair<QAction *, QString>> &icons)
{
    // Owns the connection below: if the menu never opens, both go with the menu.
    auto *once = new QObject(menu);
    // The list is copied, as the caller's may be a temporary; the actions are plain pointers and
    // must still exist at the first opening.
    QObject::connect(menu, &QMenu::aboutToShow, once, [once, icons] {
        for (const auto &[action, file] : icons)
            action->setIcon(QIcon(file));
        // Ends the connection, so later openings skip the loop; deferred because the handler is
        // still running.
        once->deleteLater();
    });
}
