// Application object with the error box for escaped exceptions.
#include "app/application.h"

#include "common/guarded.h"

TilvaroApplication::TilvaroApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TilvaroApplication::notify(QObject *receiver, QEvent *event)
{
    // Handlers guard themselves; this catches what slips past them.
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
