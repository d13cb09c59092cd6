#pragma once

// Colours shared by the programs that draw Tarvik's pictures, so that the
// resistors look the same in the main window, the icon and the About window.

#include <QColor>

// Band colours as they look on real parts.
inline const QColor kBlack(0x1c, 0x1c, 0x1c);
inline const QColor kBrown(0x7a, 0x3e, 0x16);
inline const QColor kRed(0xd0, 0x1f, 0x1f);
inline const QColor kOrange(0xee, 0x7a, 0x16);
inline const QColor kYellow(0xf2, 0xcf, 0x12);
inline const QColor kViolet(0x78, 0x3c, 0xb4);
inline const QColor kBlue(0x1f, 0x4f, 0xc8);
inline const QColor kGold(0xc6, 0x9f, 0x38);

// Carbon film parts are beige, metal film parts light blue.
inline const QColor kCarbonBody(0xe0, 0xc8, 0x94);
inline const QColor kMetalBody(0x74, 0xaa, 0xdc);

// The colour a fraction t of the way from a to b.
inline QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}
