// The desktop ending the program: a logout or shutdown (SIGTERM), a closed
// terminal (SIGHUP) and Ctrl+C (SIGINT) become a signal of the event loop,
// so that the program can put the player's game away and quit in order
// instead of dying where it stood.
#pragma once

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the three signals for as long as this object lives; the
    // default actions come back when it is destroyed. One at a time.
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    // On the event loop's thread, once per signal received.
    void quitRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
