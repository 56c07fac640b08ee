// The application object: the last guard that turns an exception escaping an
// event handler into the standard error box instead of ending the program.
#pragma once

#include <QApplication>

class TilvaroApplication : public QApplication {
    Q_OBJECT
public:
    TilvaroApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
