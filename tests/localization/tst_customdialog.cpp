// showCustomDialog through a real, offscreen message box.
#include "localization/customdialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Checks the captions, default and escape buttons, results and text format of showCustomDialog by
// acting on the box from inside its own event loop. showAndAct starts a timer and then blocks in
// the modal call; once the box is visible, the timer copies its state into a Seen and hands the
// box to a callback that has to close it. The slots then compare the Seen or the returned number
// with rows from their data slots. Captions are passed by position, so the tables and name lists
// rely on one fixed button order.
struct Seen {
    QString title;
    QString text;
    // Starts as a value that messageShownAsWritten does not accept, so a box that was not recorded
    // fails there.
    Qt::TextFormat format = Qt::AutoText;
    // Holds standard buttons only; a custom button such as "All" has no key here and is found
    // through allCaptions.
    QMap<QMessageBox::StandardButton, QString> captions;
    QStringList allCaptions; // every button's caption, "All" included
    // This and escapeCaption stay empty when the box reports no such button.
    QString defaultCaption;
    QString escapeCaption;
};

// Shows the dialog; once it is up, records what it shows and lets `act`
// close it. Returns the modal result.
int showAndAct(const QString &message, DialogButtons buttons, const QStringList &captions, Seen &seen,
    const std::function<void(QMessageBox *)> &act)
{
    // The timer is local, so the lambda and the references it captures cannot outlive this call.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Early ticks, before the box is up, do nothing and leave the timer running for another
        // try.
        if (!box || !box->isVisible())
            return;
        // Stopped before anything is recorded or closed: a second tick on the same box would
        // append its captions to allCaptions again and run act twice.
        poll.stop();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        for (QAbstractButton *b : box->buttons()) {
            seen.allCaptions.append(b->text());
            if (box->standardButton(b) != QMessageBox::NoButton)
                seen.captions.insert(box->standardButton(b), b->text());
        }
        if (box->defaultButton())
            seen.defaultCaption = box->defaultButton()->text();
        if (box->escapeButton())
            seen.escapeCaption = box->escapeButton()->text();
        act(box);
    });
    // Must come before showCustomDialog, which blocks until the box closes; the ticks are
    // delivered by the event loop of the modal box.
    poll.start();
    return showCustomDialog(message, DialogKind::Confirmation, buttons, QStringLiteral("Confirmation"), captions);
}

void pressEscape(QMessageBox *box)
{
    QTest::keyClick(box, Qt::Key_Escape);
}
} // namespace

// Lets DialogButtons travel through the test table, where addColumn and QFETCH look values up by
// metatype. The macro belongs at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(DialogButtons)

class TestCustomDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table, and its partner then
    // runs once for each row.
    void captionsInFixedOrder_data();
    void captionsInFixedOrder();
    void defaultAndEscape_data();
    void defaultAndEscape();
    void results_data();
    void results();
    void messageShownAsWritten();
};

void TestCustomDialog::captionsInFixedOrder_data()
{
    QTest::addColumn<DialogButtons>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("expected"); // per present button, in the fixed order

    QTest::newRow("yes and no") << DialogButtons(DialogYes | DialogNo) << QStringList {u"Ja"_s, u"Nein"_s}
                                << QStringList {u"Ja"_s, u"Nein"_s};
    // With fewer captions than buttons, the rest keep their standard text, so No is still expected
    // as "&No".
    QTest::newRow("one caption relabels Yes only")
        << DialogButtons(DialogYes | DialogNo) << QStringList {u"Ja"_s} << QStringList {u"Ja"_s, u"&No"_s};
    QTest::newRow("extra captions ignored")
        << DialogButtons(DialogOk) << QStringList {u"Gut"_s, u"Zuviel"_s} << QStringList {u"Gut"_s};
    // The flags are a bit set, so the order they are written in is lost: "1" goes to Yes, "2" to
    // No and "3" to Cancel.
    QTest::newRow("caller's order does not count")
        << DialogButtons(DialogCancel | DialogNo | DialogYes) << QStringList {u"1"_s, u"2"_s, u"3"_s}
        << QStringList {u"1"_s, u"2"_s, u"3"_s}; // Yes, No, Cancel
    QTest::newRow("all with a caption of its own")
        << DialogButtons(DialogAll | DialogYes | DialogClose) << QStringList {u"A"_s, u"B"_s, u"C"_s}
        << QStringList {u"A"_s, u"B"_s, u"C"_s}; // Yes, All, Close
    QTest::newRow("no captions") << DialogButtons(DialogOk | DialogCancel) << QStringList {}
                                 << QStringList {u"&OK"_s, u"&Cancel"_s};
}

void TestCustomDialog::captionsInFixedOrder()
{
    QFETCH(DialogButtons, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, expected);

    // Buttons in the fixed order, with the standard Qt button standing in.
    const QList<std::pair<DialogButton, QMessageBox::StandardButton>> order {
        {DialogYes, QMessageBox::Yes},
        {DialogNo, QMessageBox::No},
        {DialogOk, QMessageBox::Ok},
        {DialogCancel, QMessageBox::Cancel},
        {DialogAbort, QMessageBox::Abort},
        {DialogRetry, QMessageBox::Retry},
        {DialogIgnore, QMessageBox::Ignore},
        {DialogAll, QMessageBox::NoButton},
        {DialogNoToAll, QMessageBox::NoToAll},
        {DialogYesToAll, QMessageBox::YesToAll},
        {DialogHelp, QMessageBox::Help},
        {DialogClose, QMessageBox::Close},
    };
    Seen seen;
    showAndAct(QStringLiteral("Restart Application?"), buttons, captions, seen, pressEscape);

    // Catches a missing or surplus button, which the loop below would not fully notice because it
    // looks only at the flags that were asked for.
    QCOMPARE(seen.allCaptions.size(), expected.size());
    qsizetype k = 0;
    for (const auto &[button, standard] : order) {
        if (!buttons.testFlag(button))
            continue;
        // k advances only for buttons that are present. For Yes, All and Close it takes 0, 1 and
        // 2, however many absent buttons lie between them, so a row needs one expected caption per
        // flag.
        const QString want = expected.at(k++);
        // Only the presence of the "All" caption is checked, not its position. For the others the
        // mnemonic "&" is dropped on both sides, so "&OK" and "OK" count as equal.
        if (standard == QMessageBox::NoButton) // "All" is the one custom button
            QVERIFY2(seen.allCaptions.contains(want), qPrintable(seen.allCaptions.join(u'|')));
        else
            QCOMPARE(seen.captions.value(standard).remove(QLatin1Char('&')), QString(want).remove(QLatin1Char('&')));
    }
}

void TestCustomDialog::defaultAndEscape_data()
{
    QTest::addColumn<DialogButtons>("buttons");
    QTest::addColumn<QString>("defaultCaption");
    QTest::addColumn<QString>("escapeCaption");

    // Captions name the buttons: "Y" Yes, "N" No, "O" OK, "C" Cancel, ...
    QTest::newRow("yes no") << DialogButtons(DialogYes | DialogNo) << "Y"
                            << "N";
    QTest::newRow("ok cancel") << DialogButtons(DialogOk | DialogCancel) << "O"
                               << "C";
    QTest::newRow("yes no cancel") << DialogButtons(DialogYes | DialogNo | DialogCancel) << "Y"
                                   << "C";
    QTest::newRow("ok alone") << DialogButtons(DialogOk) << "O"
                              << "O";
    QTest::newRow("yes no ok: OK is default, No escapes") << DialogButtons(DialogYes | DialogNo | DialogOk) << "O"
                                                          << "N";
    // An empty escape caption means that the escape button is not checked for this row.
    QTest::newRow("abort retry ignore") << DialogButtons(DialogAbort | DialogRetry | DialogIgnore) << "R"
                                        << "";
}

void TestCustomDialog::defaultAndEscape()
{
    QFETCH(DialogButtons, buttons);
    QFETCH(QString, defaultCaption);
    QFETCH(QString, escapeCaption);

    // One caption per possible button, in the fixed order; only present ones are used.
    QStringList captions;
    // This list has to follow the fixed order, since captions are matched by position: for Yes, No
    // and OK it yields "Y", "N", "O".
    const QList<std::pair<DialogButton, QString>> names {{DialogYes, u"Y"_s}, {DialogNo, u"N"_s}, {DialogOk, u"O"_s},
        {DialogCancel, u"C"_s}, {DialogAbort, u"A"_s}, {DialogRetry, u"R"_s}, {DialogIgnore, u"I"_s}};
    for (const auto &[button, name] : names)
        if (buttons.testFlag(button))
            captions.append(name);

    Seen seen;
    // A click closes the box in every row, whereas the Escape key works only if the box has an
    // escape button.
    showAndAct(QStringLiteral("?"), buttons, captions, seen, [](QMessageBox *box) { box->buttons().first()->click(); });
    QCOMPARE(seen.defaultCaption, defaultCaption);
    if (!escapeCaption.isEmpty())
        QCOMPARE(seen.escapeCaption, escapeCaption);
}

void TestCustomDialog::results_data()
{
    QTest::addColumn<DialogButtons>("buttons");
    QTest::addColumn<QString>("press"); // a caption to click, or "Escape"
    QTest::addColumn<int>("result");

    const DialogButtons yesNo(DialogYes | DialogNo);
    const DialogButtons okCancel(DialogOk | DialogCancel);
    QTest::newRow("Yes") << yesNo << "Y" << 6;
    QTest::newRow("No") << yesNo << "N" << 7;
    QTest::newRow("Escape on yes/no is No") << yesNo << "Escape" << 7;
    QTest::newRow("OK") << okCancel << "O" << 1;
    QTest::newRow("Cancel") << okCancel << "C" << 2;
    QTest::newRow("Escape on ok/cancel is Cancel") << okCancel << "Escape" << 2;
    // With a single button, Escape counts as pressing it, so the result is that of OK and not of
    // Cancel.
    QTest::newRow("Escape on ok alone is OK") << DialogButtons(DialogOk) << "Escape" << 1;
    QTest::newRow("Enter presses the default") << yesNo << "Enter" << 6;
}

void TestCustomDialog::results()
{
    QFETCH(DialogButtons, buttons);
    QFETCH(QString, press);
    QFETCH(int, result);

    QStringList captions;
    for (const auto &[button, name] : QList<std::pair<DialogButton, QString>> {
             {DialogYes, u"Y"_s}, {DialogNo, u"N"_s}, {DialogOk, u"O"_s}, {DialogCancel, u"C"_s}})
        if (buttons.testFlag(button))
            captions.append(name);

    Seen seen;
    // Each path has to close the box. A press value that matches no caption would leave it open
    // with the timer already stopped, and showAndAct would not return.
    const int got = showAndAct(QStringLiteral("?"), buttons, captions, seen, [&](QMessageBox *box) {
        if (press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        if (press == QLatin1String("Enter")) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == press)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QCOMPARE(got, result);
}

void TestCustomDialog::messageShownAsWritten()
{
    Seen seen;
    showAndAct(QStringLiteral("<b>Restart</b> Application?"), DialogYes | DialogNo, {}, seen, pressEscape);
    QCOMPARE(seen.title, QStringLiteral("Confirmation"));
    QCOMPARE(seen.text, QStringLiteral("<b>Restart</b> Application?"));
    // The text comparison is not enough, because text() gives back the same string in rich text
    // mode; only the format shows that the tags appear as literal characters.
    QCOMPARE(seen.format, Qt::PlainText);
}

// Creates a QApplication, which the widgets need before any slot runs.
QTEST_MAIN(TestCustomDialog)
#include "tst_customdialog.moc"
