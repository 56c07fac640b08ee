// The application object: turns an exception that escapes an event handler
// into the standard error box instead of ending the program.
#pragma once

#include <QApplication>

class TilvaroApplication : public QApplication {
    Q_OBJECT
public:
    TilvaroApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error box for an exception text (title: the application title).
    static void ShowException(const QString &message);
};
