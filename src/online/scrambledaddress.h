// The download address as the update check stores it in the settings: not
// readable at a glance, and read back exactly.
#pragma once

#include <QString>

// The stored download address's scrambled form: UTF-8 bytes XORed with a
// running 16-bit state fed by the output, as capital hex digits.
QString scrambleText(const QString &text);
// The text back; hex digits of either case, an odd last digit ignored; the
// empty text when any pair is not two hex digits.
QString unscrambleText(const QString &text);
