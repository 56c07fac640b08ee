// The floor for start-up: a bare Qt main window with a menu and a status bar,
// the same client size as the game's, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QMenu *game = window.menuBar()->addMenu(QStringLiteral("Game"));
    game->addAction(QStringLiteral("Start Game"));
    game->addAction(QStringLiteral("Load Picture..."));
    game->addSeparator();
    game->addAction(QStringLiteral("Exit"), &app, &QApplication::quit);
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Online Help"));
    help->addAction(QStringLiteral("About..."));
    auto *central = new QWidget(&window);
    central->setFixedSize(600, 634);
    window.setCentralWidget(central);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Moves: 0")));
    window.show();
    return app.exec();
}
