// Board counts.
#include "game/boardgeometry.h"

// Reads the number in 64 bits before limiting it, so 3000000000 gives 10, while more digits than
// 64 bits hold give 2.
int parseBoardCount(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return MinBoardCount;
    if (n < MinBoardCount)
        return MinBoardCount;
    if (n > MaxBoardCount)
        return MaxBoardCount;
    return int(n);
}
