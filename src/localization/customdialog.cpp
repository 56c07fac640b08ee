// The caller-captioned message box.
#include "localization/customdialog.h"

#include "localization/languagetexts.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <array>

namespace {
// Shows modal message boxes and reports how they ended. One table ties each button flag to its Qt
// button and to the result handed back, and its order also decides which caption a button gets.
// The caption-taking box walks that table twice, once to create the buttons and once to find the
// one pressed. The address opener builds its own box, and only after the desktop has refused the
// address.
struct ButtonSpec {
    DialogButton button;
    QMessageBox::StandardButton standard; // NoButton: there is no standard one
    ModalResult result;
};

// The fixed order. Qt has no plain "All" button; it gets one of its own.
constexpr std::array<ButtonSpec, 12> buttonOrder {{
    {DialogYes, QMessageBox::Yes, ModalYes},
    {DialogNo, QMessageBox::No, ModalNo},
    {DialogOk, QMessageBox::Ok, ModalOk},
    {DialogCancel, QMessageBox::Cancel, ModalCancel},
    {DialogAbort, QMessageBox::Abort, ModalAbort},
    {DialogRetry, QMessageBox::Retry, ModalRetry},
    {DialogIgnore, QMessageBox::Ignore, ModalIgnore},
    {DialogAll, QMessageBox::NoButton, ModalAll},
    {DialogNoToAll, QMessageBox::NoToAll, ModalNoToAll},
    {DialogYesToAll, QMessageBox::YesToAll, ModalYesToAll},
    {DialogHelp, QMessageBox::Help, ModalHelp},
    {DialogClose, QMessageBox::Close, ModalClose},
}};

QMessageBox::Icon iconFor(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QMessageBox::Warning;
    case DialogKind::Error: return QMessageBox::Critical;
    case DialogKind::Information: return QMessageBox::Information;
    case DialogKind::Confirmation: return QMessageBox::Question;
    // Leaves the switch for the shared return, so this kind shows no icon.
    case DialogKind::Custom: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

int showCustomDialog(
    const QString &message, DialogKind kind, DialogButtons buttons, const QString &title, const QStringList &captions)
{
    QMessageBox box;
    box.setIcon(iconFor(kind));
    box.setWindowTitle(title);
    // Messages are shown as written, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);

    // Runs parallel to buttonOrder: made[i] stays null when the caller did not ask for that
    // button.
    std::array<QAbstractButton *, buttonOrder.size()> made {};
    // Counts only the buttons present, unlike i. With Yes and Cancel requested, Cancel sits at i =
    // 3 but takes captions[1].
    qsizetype k = 0;
    for (std::size_t i = 0; i < buttonOrder.size(); ++i) {
        const ButtonSpec &entry = buttonOrder[i];
        if (!buttons.testFlag(entry.button))
            continue;
        QAbstractButton *b = entry.standard != QMessageBox::NoButton
            ? static_cast<QAbstractButton *>(box.addButton(entry.standard))
            : box.addButton(QMessageBox::tr("&All"), QMessageBox::YesRole);
        if (k < captions.size())
            b->setText(captions.at(k));
        ++k;
        made[i] = b;
    }

    const auto present = [&](DialogButton which) -> QAbstractButton * {
        for (std::size_t i = 0; i < buttonOrder.size(); ++i)
            if (buttonOrder[i].button == which)
                return made[i];
        return nullptr;
    };
    // The last choice is not tested first: without Retry the lookup gives null, the cast below
    // passes null on, and Qt's own choice of default stands.
    QAbstractButton *defaultButton = buttons.testFlag(DialogOk) ? present(DialogOk)
        : buttons.testFlag(DialogYes)                           ? present(DialogYes)
                                                                : present(DialogRetry);
    if (auto *push = qobject_cast<QPushButton *>(defaultButton))
        box.setDefaultButton(push);
    // With Yes and No alone, Escape presses No and the caller gets ModalNo; with OK alone it gets
    // ModalOk.
    QAbstractButton *cancelButton = buttons.testFlag(DialogCancel) ? present(DialogCancel)
        : buttons.testFlag(DialogNo)                               ? present(DialogNo)
                                                                   : present(DialogOk);
    // Without any of the three, Qt picks the button Escape presses itself.
    if (cancelButton)
        box.setEscapeButton(cancelButton);

    box.exec();

    // The pressed button is matched by pointer rather than by the value of exec(), because the
    // "All" button has no standard code to compare. The null test in the loop keeps a missing
    // clicked button from matching an empty slot.
    QAbstractButton *clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttonOrder.size(); ++i)
        if (made[i] && made[i] == clicked)
            return buttonOrder[i].result;
    // Closed without a button (no escape button could be chosen).
    return ModalCancel;
}

bool openAddress(const QUrl &address, QWidget *parent)
{
    if (QDesktopServices::openUrl(address))
        return true;
    // A local file is shown as a path with the platform's separators, which can be pasted into a
    // file manager; other addresses keep their URL form.
    const QString shown = address.isLocalFile() ? QDir::toNativeSeparators(address.toLocalFile()) : address.toString();
    QMessageBox box(QMessageBox::Warning, translateText(QStringLiteral("Failure")),
        translateText(QStringLiteral("No program could open this address:")) + QLatin1Char('\n') + shown,
        QMessageBox::Ok, parent);
    // Keeps characters of the address from being read as markup, so the text copied is the text
    // given.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
    return false;
}
