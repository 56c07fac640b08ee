// The system's font configuration, read on a thread of its own while the
// application connects to the display.
#pragma once

#include <thread>

// Reading the font configuration (every configuration file of the system,
// and the font caches) takes a few milliseconds, and the first text the
// window measures waits for it. Started before the application object and
// waited for before the first widget, it is ready when Qt first asks for it.
// Where the program is built without fontconfig, or no thread can be
// started, nothing is read early and Qt reads the configuration itself.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    // Waits for the reading to end.
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits for the reading to end; once done, returns at once.
    void wait();

private:
    std::thread m_thread;
};
