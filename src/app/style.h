// The program's own visual style, carried in its resources.
#pragma once

class QApplication;

// Applies the "Sapphire Kamri" look: the Fusion style, a deep sapphire-blue
// palette and the style sheet from the resources. Every text colour of the
// palette reaches a contrast of at least 4.5:1 against the background it is
// drawn on. Nothing is changed unless all parts could be loaded: on failure
// it throws std::runtime_error and the application keeps its default look.
void applySapphireKamri(QApplication &app);
