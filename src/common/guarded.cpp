// The error box that guarded handlers fall back on.
#include "common/guarded.h"

#include "common/appidentity.h"

#include <QMessageBox>

void showErrorBox(const QString &message, QWidget *parent)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), message, QMessageBox::Ok, parent);
    box.exec();
}
