// Small windows of the main window's: the question before a game is thrown
// away, the list of keys and mouse actions, and the box of a won game.
#pragma once

#include <functional>

class Game;
class QWidget;
struct WinRecord;

// Whether a new deal or picture may replace `game`: yes at once when it has
// no moves, is won, or the player said not to ask; otherwise the player is
// asked, with "Don't ask again" to remember a yes.
bool mayAbandonGame(const Game &game, QWidget *parent);

// Help > Keyboard Shortcuts: every key and mouse action of the game, in the
// active language. Runs until the player closes it.
void showKeyboardShortcuts(QWidget *parent);

// "You win!" with the game's moves and time and any best result it set.
// Opened, not run, so that nothing waits inside the glide's timer that won;
// `afterClosing` runs once the box is gone, outside its handlers, so that an
// error it throws gets its own box.
void showWinBox(const WinRecord &record, QWidget *parent, std::function<void()> afterClosing);
