// Keeps exceptions out of Qt's frames: every signal, timer and event handler
// runs its work through runGuarded(), which shows what went wrong in the
// standard error box instead of letting the exception unwind through Qt
// (undefined there, and Qt's libraries are built without unwind tables).
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

// The critical message box with the application title as caption and the
// message as text; returns when the player closes it.
void showErrorBox(const QString &message, QWidget *parent = nullptr);

// Runs work; an exception it throws ends up in showErrorBox() and goes no further.
template <class Work> void runGuarded(Work &&work) noexcept
{
    try {
        std::invoke(std::forward<Work>(work));
    } catch (const std::exception &e) {
        showErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("An unexpected error occurred."));
    }
}

// Wraps a handler for connect(): the returned slot takes no arguments (Qt
// drops the signal's) and runs the handler through runGuarded().
template <class Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() mutable { runGuarded(handler); };
}
