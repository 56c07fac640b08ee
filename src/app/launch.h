// How the game starts, step by step. The player's start and the start-up
// benchmark run this same routine, so what the benchmark times is the start
// players get.
#pragma once

#include <functional>

class QWidget;

// Lets a caller follow the start: the benchmark clocks each step and watches
// the window's first paint. The game itself passes nothing.
struct LaunchWatch {
    // After each step, with its name: "application", "style", "language",
    // "window" (constructed) and "shown".
    std::function<void(const char *step)> stepDone;
    // Once the main window exists, before it is shown.
    std::function<void(QWidget &window)> windowCreated;
};

// Prepares the process, opens the main window and runs the event loop until
// the game ends; returns the exit status.
int launchGame(int &argc, char **argv, const LaunchWatch &watch = {});
