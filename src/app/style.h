// The program's own visual style, carried in its resources.
#pragma once

class QApplication;

// Applies the "Sapphire Kamri" look: Fusion, a sapphire palette and the style
// sheet from the resources. Throws std::runtime_error when the style can't be
// loaded; the application then keeps its default look.
void ApplySapphireKamri(QApplication &app);
