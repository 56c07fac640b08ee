// The board count spin box.
#include "board/boardcountspinbox.h"

#include "game/boardgeometry.h"

#include <algorithm>

BoardCountSpinBox::BoardCountSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    setRange(MinBoardCount, MaxBoardCount);
}

QValidator::State BoardCountSpinBox::validate(QString &, int &) const
{
    // Refusing text would keep the last value behind what the box shows:
    // "25" would stop at "2", and "1" would leave the old count standing.
    return QValidator::Acceptable;
}

void BoardCountSpinBox::fixup(QString &input) const
{
    input = textFromValue(valueFromText(input));
}

int BoardCountSpinBox::valueFromText(const QString &text) const
{
    // The box's locale reads its own digits; ASCII digits and anything that
    // is no number are left to the rule every board count follows.
    bool ok = false;
    const qlonglong n = locale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return parseBoardCount(text);
    return int(std::clamp<qlonglong>(n, MinBoardCount, MaxBoardCount));
}
