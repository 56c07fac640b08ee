// The program's own visual style, carried in its resources.
#pragma once

class QApplication;
class QPalette;

// The two looks of the style: the usual sapphire, and a darker one for
// desktops that ask for dark windows.
enum class StyleVariant { Light, Dark };

// Applies the "Sapphire Kamri" look: the Fusion style, a deep sapphire-blue
// palette (or its dark variant) and the style sheet from the resources.
// Every text colour of the palette reaches a contrast of at least 4.5:1
// against the background it is drawn on, as Fusion paints it. Applied again
// with another variant, it recolours the running windows. Nothing is changed
// unless all parts could be loaded: on failure it throws std::runtime_error
// and the application keeps the look it had.
void applySapphireKamri(QApplication &app, StyleVariant variant = StyleVariant::Light);

// The palette of a variant, as applySapphireKamri() sets it.
QPalette sapphireKamriPalette(StyleVariant variant);
