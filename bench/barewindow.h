// The floor of the window benchmarks: a bare Qt main window with the game's
// menus, an empty central widget and a status bar, and nothing else.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

// Fills `window` in; its central widget is the plain QWidget returned.
inline QWidget *buildBareWindow(QMainWindow &window)
{
    window.setWindowTitle(QStringLiteral("Bare window"));
    QMenu *game = window.menuBar()->addMenu(QStringLiteral("Game"));
    game->addAction(QStringLiteral("Start Game"));
    game->addAction(QStringLiteral("Load Picture..."));
    game->addSeparator();
    game->addAction(QStringLiteral("Exit"), qApp, &QApplication::quit);
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Online Help"));
    help->addAction(QStringLiteral("About..."));
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Moves: 0")));
    return central;
}
