#pragma once

#include <QPixmap>
#include <QString>

// A picture drawn transparent: the colour of its bottom-left pixel (its
// background) becomes see-through, so the window's face shows around it.
// A picture that cannot be read gives an empty pixmap.
QPixmap transparentPicture(const QString& fileName);
