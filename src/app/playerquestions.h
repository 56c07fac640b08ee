// Small windows of the main window's: the question before a game is thrown
// away, and the list of keys and mouse actions.
#pragma once

class Game;
class QWidget;

// Whether a new deal or picture may replace `game`: yes at once when it has
// no moves, is won, or the player said not to ask; otherwise the player is
// asked, with "Don't ask again" to remember a yes.
bool mayAbandonGame(const Game &game, QWidget *parent);

// Help > Keyboard Shortcuts: every key and mouse action of the game, in the
// active language. Runs until the player closes it.
void showKeyboardShortcuts(QWidget *parent);
