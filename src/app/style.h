// The program's own visual style and icon, carried in its resources.
#pragma once

class QApplication;
class QColor;
class QIcon;

// Applies the "Sapphire Kamri" look: the Fusion style, a deep sapphire-blue
// palette and the style sheet from the resources. Every text colour of the
// palette reaches a contrast of at least 4.5:1 against the background it is
// drawn on. Nothing is changed unless all parts could be loaded: on failure
// it throws std::runtime_error and the application keeps its default look.
void applySapphireKamri(QApplication &app);

// The application's icon in the sizes the resources carry (16 to 256), up
// to largestSize.
QIcon applicationIcon(int largestSize = 256);

// Contrast ratio of two colours by the web accessibility guidelines' relative
// luminance, from 1 (same) to 21 (black on white); readable text needs 4.5.
double contrastRatio(const QColor &a, const QColor &b);
