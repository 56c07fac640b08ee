// The About window's menu rule and caption template.
#include "about/aboutlogic.h"

#include <chrono>

std::uint32_t steadyTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool popupClosedJustNow(std::uint32_t closedAt, std::uint32_t now)
{
    // Unsigned subtraction: a wrap of the tick counter in between does no harm.
    return std::uint32_t(now - closedAt) < PopupReopenDelayMs;
}

QString fillTemplate(const QString &textTemplate, const QString &value)
{
    const qsizetype at = textTemplate.indexOf(QLatin1String("%s"));
    if (at < 0)
        return textTemplate;
    QString filled = textTemplate;
    return filled.replace(at, 2, value);
}
