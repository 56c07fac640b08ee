// Numbers as the player's language writes them: Arabic's Arabic-Indic
// digits, as its count boxes show them, the Western digits elsewhere. No
// group separators, so English reads "Moves: 1000" as it always has.
#pragma once

#include <QString>

// `number` in the default locale's digits (the running language's, set at
// start); at least `width` digits, the locale's zeros in front.
QString localNumber(qint64 number, int width = 0);
