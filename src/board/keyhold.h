// One key held down anywhere in a window: the first press starts the hold,
// the release ends it, and the repeats a held key sends in between change
// nothing, so whatever follows the hold does not flicker.
#pragma once

#include <QObject>

class QTimer;
class QWidget;

// A release ends the hold only when no press of the key follows within this
// time: some X servers send a held key's repeats as a plain release and press
// a moment apart, unmarked as repeats.
inline constexpr int KeyReleaseGraceMs = 40;

class KeyHold : public QObject {
    Q_OBJECT
public:
    // Watches `key` pressed without Ctrl, Alt, Shift or Meta while a widget
    // of `window` has the keyboard, whichever widget that is (a filter on
    // the whole application: the key goes to the focus widget, not to the
    // window). The key's presses and releases go no further.
    KeyHold(Qt::Key key, QWidget *window);

    bool isHeld() const { return m_held; }

signals:
    void heldChanged(bool held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterEvent(QObject *watched, QEvent *event);
    void setHeld(bool held);

    Qt::Key m_key;
    QWidget *m_window;
    QTimer *m_releaseTimer;
    bool m_held = false;
};
