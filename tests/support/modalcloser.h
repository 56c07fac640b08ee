// Closes modal message boxes from a timer while it lives, and remembers
// what each one said: with OK, or as answerQuestion() queued (ticking the
// box's check box, then clicking the button, as a player would). Open
// dialogs are answered with the files queued by answerFileDialog(), in turn,
// or cancelled when none is queued.
#pragma once

#include "userdata/filewriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool selectable = false; // the player can select (and copy) the text
};

struct SeenFileDialog {
    QString title;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;
    QString selectedNameFilter;
};

class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                seen.append({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                    label && label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)});
                if (m_questionAnswers.isEmpty()) {
                    box->done(QMessageBox::Ok);
                    return;
                }
                const auto [button, tick] = m_questionAnswers.takeFirst();
                if (tick && box->checkBox())
                    QTest::mouseClick(box->checkBox(), Qt::LeftButton);
                if (QAbstractButton *answer = box->button(button))
                    QTest::mouseClick(answer, Qt::LeftButton);
                else
                    box->done(QMessageBox::Ok);
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && dialog != m_answering) {
                seenFileDialogs.append(
                    {dialog->windowTitle(), dialog->fileMode(), dialog->nameFilters(), dialog->selectedNameFilter()});
                if (m_answers.isEmpty()) {
                    dialog->reject();
                    return;
                }
                // As a player would: the whole path typed as the file name,
                // then Open. Open runs outside this handler, so that a
                // warning of the dialog's own is closed here like any box; a
                // file it refuses leaves it open, to be cancelled next round.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(m_answers.takeFirst());
                m_answering = dialog;
                QTimer::singleShot(0, dialog, [this, dialog] {
                    static_cast<QDialog *>(dialog)->accept();
                    m_answering = nullptr;
                });
            }
        });
        m_poll.start(10);
    }

    // The next open dialog chooses `path`.
    void answerFileDialog(const QString &path) { m_answers.append(path); }
    // The next message box is answered with `button`, its check box ticked
    // first when `tickCheckBox`.
    void answerQuestion(QMessageBox::StandardButton button, bool tickCheckBox = false)
    {
        m_questionAnswers.append({button, tickCheckBox});
    }

    QList<SeenBox> seen;
    QList<SeenFileDialog> seenFileDialogs;

private:
    QStringList m_answers;
    QList<std::pair<QMessageBox::StandardButton, bool>> m_questionAnswers;
    QPointer<QFileDialog> m_answering;
    QTimer m_poll;
};

// "You win!" is opened, not run, once the writer has recorded the win: lets
// the writer finish and whoever answers boxes (a ModalCloser) close the box
// before a test looks at what was said. False when a box stays. What the
// window does once the box is gone has run by the time this returns.
[[nodiscard]] inline bool waitForBoxesClosed(int ms = 5000)
{
    if (FileWriter *writer = FileWriter::active();
        writer && !QTest::qWaitFor([writer] { return writer->isIdle(); }, ms))
        return false;
    // The writer's outcomes, "You win!" among them.
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, ms))
        return false;
    QCoreApplication::processEvents();
    return true;
}
