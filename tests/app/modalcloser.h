// Closes modal message boxes from a timer while it lives, and remembers
// what each one said.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen.append({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())});
                box->done(QMessageBox::Ok);
            }
        });
        m_poll.start(10);
    }
    QList<SeenBox> seen;

private:
    QTimer m_poll;
};
