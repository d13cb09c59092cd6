#pragma once

#include <QColor>

class QWidget;

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same
// luminance) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The contrast that text needs against what is behind it (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// The colour itself when it stands out from the background by
// kReadableContrast; else the colour mixed with white (on a dark background)
// or black (on a light one) just enough to reach it, so that it keeps its hue.
QColor readableOn(const QColor& wanted, const QColor& background);

// The widget's text keeps the colour it was laid out with wherever that is
// readable on the window's background, and is made readable as above where
// it is not (a dark theme); looked at again whenever the palette or the
// style changes.
void keepTextReadable(QWidget* widget);
