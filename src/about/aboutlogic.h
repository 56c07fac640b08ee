// The About window's rules without widgets: the reopen rule of its pop-up
// menu, the tick source that rule reads, and its caption template.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Milliseconds of a 32-bit tick counter that may wrap around.
using TickSource = std::function<std::uint32_t()>;
// The steady clock's milliseconds, cut to 32 bits.
std::uint32_t steadyTicks();

// True while a pop-up menu that closed at tick `closedAt` (milliseconds) is
// still too fresh to open again at tick `now`: the click that closed it by
// landing on its button must not open it at once. Ticks are 32-bit and may
// wrap around between the two.
bool popupClosedJustNow(std::uint32_t closedAt, std::uint32_t now);
inline constexpr std::uint32_t PopupReopenDelayMs = 100;

// Fills the first "%s" of a looked-up text template with `value`.
QString fillTemplate(const QString &textTemplate, const QString &value);
