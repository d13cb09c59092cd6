// Draws the two pictures of the About window:
//   about-resistors.png  58 x 221  two resistors standing upright, on a plain
//                                  background that the build keys out (the
//                                  bottom-left pixel's colour, with
//                                  main_pictures --key)
//   about-photo.png      48 x 48   a "photo" of a resistor soldered on a board
// Both are saved as 24-bit colour without alpha.
//
// Build and run (the pictures are committed; run it only to change them):
//   cmake --build <build tree> --target about_pictures
//   <build tree>/tools/about_pictures resources
//
// The About window stretches the pictures (the resistors to 49 x 153, the
// photo to 65 x 57), so shapes here are drawn taller or narrower than they
// will look.

#include "tools/PartColours.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

// The About window's background; the resistors picture is keyed on it.
const QColor kBackdrop(0xf0, 0xf0, 0xf0);

// Light from the upper left: a cylinder lit across its width.
QLinearGradient cylinderShading(const QColor& colour, QPointF from, QPointF to, bool metallic = false)
{
    QLinearGradient g(from, to);
    g.setColorAt(0.00, mix(colour, Qt::black, 0.45));
    g.setColorAt(0.22, mix(colour, Qt::white, metallic ? 0.55 : 0.30));
    g.setColorAt(0.40, colour);
    g.setColorAt(0.80, mix(colour, Qt::black, 0.25));
    g.setColorAt(1.00, mix(colour, Qt::black, 0.55));
    return g;
}

struct Band {
    double at;       // middle of the band, as a share of the body's length
    double width;    // as a share of the body's length
    QColor colour;
    bool metallic = false;
};

// A resistor along the y axis of the painter: body from -length/2 to
// length/2, leads out to +-leadReach, centred on x = 0.
void drawResistor(QPainter& p, double length, double diameter, double leadReach, double leadWidth,
                  const QColor& body, const std::vector<Band>& bands)
{
    const double r = diameter / 2;

    // Leads first: the body hides their inner ends.
    QRectF lead(-leadWidth / 2, -leadReach, leadWidth, 2 * leadReach);
    p.setPen(Qt::NoPen);
    p.setBrush(cylinderShading(QColor(0xa4, 0xa6, 0xa8), {-leadWidth / 2, 0}, {leadWidth / 2, 0}, true));
    p.drawRoundedRect(lead, leadWidth / 2, leadWidth / 2);

    // The body: two end caps a little wider than the waist between them.
    const double cap = length * 0.24;
    const double waist = r * 0.84;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(-r, -length / 2, diameter, cap), r * 0.9, cap * 0.45);
    shape.addRoundedRect(QRectF(-r, length / 2 - cap, diameter, cap), r * 0.9, cap * 0.45);
    shape.addRect(QRectF(-waist, -length / 2 + cap * 0.5, 2 * waist, length - cap));
    shape.setFillRule(Qt::WindingFill);   // the pieces overlap: join them, do not cut holes
    shape = shape.simplified();

    p.setBrush(cylinderShading(body, {-r, 0}, {r, 0}));
    p.drawPath(shape);

    p.save();
    p.setClipPath(shape);
    for (const Band& band : bands) {
        const double y = -length / 2 + band.at * length;
        const double h = band.width * length;
        p.setBrush(cylinderShading(band.colour, {-r, 0}, {r, 0}, band.metallic));
        p.drawRect(QRectF(-r, y - h / 2, diameter, h));
    }
    p.restore();

    QPen outline(mix(body, Qt::black, 0.6));
    outline.setWidthF(0.6);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

QImage resistorsPicture()
{
    QImage image(58, 221, QImage::Format_RGB32);
    image.fill(kBackdrop);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // 4.7 kOhm 5 %, carbon film: read from the top.
    p.save();
    p.translate(17, 62);
    drawResistor(p, 62, 17, 56, 2.6, kCarbonBody,
                 {{0.17, 0.10, kYellow}, {0.32, 0.10, kViolet}, {0.47, 0.10, kRed},
                  {0.80, 0.10, kGold, true}});
    p.restore();

    // 10 kOhm 1 %, metal film, lower and to the right.
    p.save();
    p.translate(41, 158);
    drawResistor(p, 62, 16, 56, 2.6, kMetalBody,
                 {{0.16, 0.085, kBrown}, {0.29, 0.085, kBlack}, {0.42, 0.085, kBlack},
                  {0.55, 0.085, kRed}, {0.82, 0.085, kBrown}});
    p.restore();

    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage photoPicture()
{
    QImage image(48, 48, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Green solder mask, lit from the upper left.
    QRadialGradient board(QPointF(14, 10), 52);
    board.setColorAt(0.0, QColor(0x2f, 0x8a, 0x4c));
    board.setColorAt(1.0, QColor(0x0f, 0x3f, 0x22));
    p.fillRect(image.rect(), board);

    // Copper traces under the mask.
    QPen trace(QColor(0x3c, 0x9c, 0x5c, 200));
    trace.setWidthF(2.2);
    trace.setCapStyle(Qt::RoundCap);
    p.setPen(trace);
    p.drawLine(QPointF(-2, 40), QPointF(9, 40));
    p.drawLine(QPointF(39, 9), QPointF(50, 9));
    p.drawLine(QPointF(39, 9), QPointF(39, -2));
    p.drawLine(QPointF(-2, 24), QPointF(20, 46));

    p.translate(24, 24.5);
    p.rotate(-45);

    // Solder joints where the leads go through.
    for (double x : {-23.0, 23.0}) {
        QRadialGradient joint(QPointF(x - 1.2, -1.2), 4.2);
        joint.setColorAt(0.0, QColor(0xf4, 0xf5, 0xf6));
        joint.setColorAt(0.6, QColor(0xa9, 0xad, 0xb2));
        joint.setColorAt(1.0, QColor(0x5e, 0x62, 0x66));
        p.setPen(Qt::NoPen);
        p.setBrush(joint);
        p.drawEllipse(QPointF(x, 0), 3.6, 3.6);
    }

    // 10 kOhm 5 %: brown, black, orange, gold.
    p.rotate(90);   // drawResistor lays the part along y
    drawResistor(p, 32, 11.5, 23, 1.8, kCarbonBody,
                 {{0.20, 0.11, kBrown}, {0.36, 0.11, kBlack}, {0.52, 0.11, kOrange},
                  {0.80, 0.11, kGold, true}});
    p.end();

    return image.convertToFormat(QImage::Format_RGB888);
}

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "about_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources"));
    const bool ok = save(resistorsPicture(), folder, QStringLiteral("about-resistors.png"))
                    && save(photoPicture(), folder, QStringLiteral("about-photo.png"));
    return ok ? 0 : 1;
}
