// Entry: application object, style, title, main window, message loop.
#include "app/appform.h"
#include "app/application.h"
#include "app/platformchoice.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appglobals.h"

#include <QFont>
#include <QIcon>

int main(int argc, char *argv[])
{
    choosePlatform();
    // Linux has no session-wide named mutex to create, and a second copy of
    // the game is meant to run like the first, so nothing stands in for it.
    TilvaroApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    try {
        applySapphireKamri(app);
    } catch (const std::exception &e) {
        TilvaroApplication::ShowException(QString::fromUtf8(e.what()));
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    // Lets the desktop match the windows to the installed .desktop file and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TILVARO_APP_ID));
    // The window system is sent every size of the window icon at start;
    // menus and task switchers take larger ones from the installed theme.
    QApplication::setWindowIcon(applicationIcon(64));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    TAppForm AppForm;
    AppForm.show();
    return app.exec();
}
