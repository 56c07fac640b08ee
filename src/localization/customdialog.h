// A message box whose title and button captions come from the caller, so that
// they can pass through the text lookup like every other shown text.
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

enum class DialogKind { Warning, Error, Information, Confirmation, Custom };

// Listed in the fixed order in which captions are matched to buttons,
// whatever order the caller names them in.
enum DialogButton : unsigned {
    DialogYes = 0x001,
    DialogNo = 0x002,
    DialogOk = 0x004,
    DialogCancel = 0x008,
    DialogAbort = 0x010,
    DialogRetry = 0x020,
    DialogIgnore = 0x040,
    DialogAll = 0x080,
    DialogNoToAll = 0x100,
    DialogYesToAll = 0x200,
    DialogHelp = 0x400,
    DialogClose = 0x800,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

// Modal results, in the codes callers compare against.
enum ModalResult : int {
    ModalNone = 0,
    ModalOk = 1,
    ModalCancel = 2,
    ModalAbort = 3,
    ModalRetry = 4,
    ModalIgnore = 5,
    ModalYes = 6,
    ModalNo = 7,
    ModalClose = 8,
    ModalHelp = 9,
    ModalAll = 12,
    ModalNoToAll = 13,
    ModalYesToAll = 14,
};

// Shows `message` modally with the given icon kind and buttons, titled
// `title`. Captions[k] relabels the k-th present button in the fixed order
// above; extra captions are ignored, buttons without one keep their standard
// caption. The default button is OK, else Yes, else Retry (when present); the
// one Escape presses is Cancel, else No, else OK (when present). Returns the
// ModalResult of the button pressed.
int showCustomDialog(
    const QString &message, DialogKind kind, DialogButtons buttons, const QString &title, const QStringList &captions);

// Hands `address` to the desktop to open (a web page in the browser, a file
// in its viewer). When no program takes it, says so in a warning box over
// `parent`, with the address as selectable text so the player can copy it
// and open it by hand; returns whether the desktop took it.
bool openAddress(const QUrl &address, QWidget *parent);
