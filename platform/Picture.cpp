/*
 * Loads an image and clears the alpha of each pixel that exactly equals its bottom-left one.
 */
#include "platform/Picture.h"

#include <QImage>

QPixmap transparentPicture(const QString& fileName)
{
    QImage picture(fileName);
    if (picture.isNull())
        return {};
    // One QRgb per pixel, so the loop can compare and write scan lines directly.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (line[x] == background)
                line[x] = background & 0x00ffffffu;
        }
    }
    return QPixmap::fromImage(picture);
}
