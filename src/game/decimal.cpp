// The files' number reader.
#include "game/decimal.h"

std::optional<int> parseDecimal(QStringView text, int lowest, int highest)
{
    if (text.isEmpty() || highest < 0)
        return std::nullopt;
    long long value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Stops long before overflow, however many digits follow.
        if (value > highest)
            return std::nullopt;
    }
    if (value < lowest)
        return std::nullopt;
    return int(value);
}
