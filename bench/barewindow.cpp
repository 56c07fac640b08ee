// The floor for start-up: a bare Qt main window with a menu and a status bar,
// the same client size as the game's, and nothing else.
#include "barewindow.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    buildBareWindow(window)->setFixedSize(600, 634);
    window.show();
    return app.exec();
}
