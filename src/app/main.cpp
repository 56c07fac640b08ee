// Entry: application object, style, identity, main window, message loop.
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appglobals.h"
#include "common/guarded.h"
#include "startup/homefolders.h"
#include "startup/languagestartup.h"
#include "startup/platformchoice.h"
#include "startup/versioninfo.h"

#include <QFont>
#include <QIcon>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    settleHomeFolders();
    const bool platformChosen = choosePlatform();
    // Linux has no session-wide named mutex to create, and a second copy of
    // the game is meant to run like the first, so nothing stands in for it.
    TilvaroApplication app(argc, argv);
    if (platformChosen)
        qunsetenv("QT_QPA_PLATFORM");
    // DejaVu Sans Condensed matches the labels' widths and covers Latin,
    // Greek, Cyrillic and Arabic; WenQuanYi Micro Hei gives Chinese, Japanese
    // and Korean their glyphs.
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("WenQuanYi Micro Hei")});
    runGuarded([&] { applySapphireKamri(app); });
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    // Lets the desktop match the windows to the installed .desktop file and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TILVARO_APP_ID));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Read once, before any other thread can look at it.
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
    seedRandomFromClock();
    QTranslator qtTexts;
    startInPreferredLanguage(qtTexts);

    MainWindow mainWindow(defaultCheckTarget());
    mainWindow.show();
    // The window system is sent every size of the window icon, each decoded
    // and converted first; doing that once the window is up lets it appear
    // that much sooner. Menus and task switchers take larger sizes from the
    // installed theme.
    QTimer::singleShot(0, &mainWindow, [] { QApplication::setWindowIcon(applicationIcon(64)); });
    return app.exec();
}
