// Application object with the error box for escaped exceptions.
#include "application.h"

#include "common/appglobals.h"

#include <QMessageBox>

TilvaroApplication::TilvaroApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TilvaroApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

void TilvaroApplication::ShowException(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), message, QMessageBox::Ok);
    box.exec();
}
