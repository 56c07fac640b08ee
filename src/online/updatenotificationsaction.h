// Help > Update Notifications, and the update check it stands for: the check
// runs once, in the background, about a second after start; the item becomes
// available when it has finished, and its mark is the stored choice of
// whether later starts check at all.
#pragma once

#include "online/updatechecker.h"

#include <QAction>

#include <optional>

class QTimer;
class QWidget;

class UpdateNotificationsAction : public QAction {
    Q_OBJECT
public:
    // Checks with `target` unless it is empty; a notice of a newer version
    // shows over `window`.
    UpdateNotificationsAction(std::optional<CheckTarget> target, QWidget *window);

private:
    void startCheck();
    void showResult(const UpdateCheckResult &result);
    // The mark follows only a choice that was stored: a settings file that
    // can't be written leaves both as they were, and the error box says why.
    void toggle();

    std::optional<CheckTarget> m_target;
    QWidget *m_window;
    QTimer *m_startTimer;
    UpdateChecker *m_checker = nullptr; // once started
};
