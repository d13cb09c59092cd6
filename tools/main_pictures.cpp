// Draws the main window's picture and the program's icon:
//   Image1.png         221 x 58  two resistors lying across, on a plain
//                                background that the build keys out (the
//                                bottom-left pixel's colour); 24-bit colour
//   Tarvik-icon.png    26 x 32   one resistor standing upright, on a
//                                transparent background
//   Tarvik-icon.svg              the same icon as scalable vector graphics
//
// Build and run (the pictures are committed; run it only to change them):
//   cmake --build <build tree> --target main_pictures
//   <build tree>/tools/main_pictures resources                 all three files
//   <build tree>/tools/main_pictures --icon 48 out.png          the icon at 48 x 48
//   <build tree>/tools/main_pictures --icon 26x32 out.png       ... or any size
//   <build tree>/tools/main_pictures --icon-svg out.svg
//   <build tree>/tools/main_pictures --key in.png out.png      the picture as the
//                                window shows it: its background (the colour
//                                of its bottom-left pixel) see-through; the
//                                build does this for Image1.png and the About
//                                window's about-resistors.png
// At a size of another shape than 26 x 32 the icon keeps its proportions and
// stands in the middle.
//
// Both pictures are described once, as a list of simple shapes in a design
// box, and that list is either painted or written out as SVG.

#include "tools/PartColours.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// The leads of the parts.
const QColor kLead(0xa8, 0xa8, 0xa8);

// The main window's face; the picture is keyed on it, and since the edges of
// the shapes are blended with it they also look right on the window.
const QColor kBackdrop(0xef, 0xef, 0xef);

struct Stop {
    double at;
    QColor colour;
};

// A rounded rectangle filled with a linear gradient across it, from (x1, y1)
// to (x2, y2) in the shape's own box, 0..1.
struct Shape {
    QRectF box;
    double radius;
    std::vector<Stop> stops;
    bool across;   // gradient runs across the short side: top to bottom when lying
    bool lying;
};

// Light from above: a cylinder lit across its width.
std::vector<Stop> cylinder(const QColor& colour, bool metallic = false)
{
    return {
        {0.00, mix(colour, Qt::black, 0.40)},
        {0.22, mix(colour, Qt::white, metallic ? 0.60 : 0.35)},
        {0.45, colour},
        {0.85, mix(colour, Qt::black, 0.28)},
        {1.00, mix(colour, Qt::black, 0.50)},
    };
}

struct Resistor {
    QPointF centre;
    double length;      // of the body
    double thickness;   // of the body
    double leadLength;  // each side
    QColor body;
    std::vector<QColor> bands;
    bool lying;         // across the picture, else standing
    double bandWidth = 0.075;  // of the body's length
};

// The body: a tube with wider caps at both ends, as a carbon or metal film
// part looks from the side; then the bands, the last one set apart.
void addResistor(std::vector<Shape>& shapes, const Resistor& r)
{
    const bool metallic = r.body == kMetalBody;
    const double lead = r.thickness * 0.16;
    const double half = r.length / 2 + r.leadLength;
    auto box = [&](double along, double size, double alongFrom) {
        // along: extent in the body's direction; size: across it
        if (r.lying)
            return QRectF(r.centre.x() + alongFrom, r.centre.y() - size / 2, along, size);
        return QRectF(r.centre.x() - size / 2, r.centre.y() + alongFrom, size, along);
    };
    shapes.push_back({box(2 * half, lead, -half), lead / 2, cylinder(kLead, true), true, r.lying});

    const double cap = r.length * 0.22;
    const double neck = r.thickness * 0.80;
    shapes.push_back({box(r.length - 2 * cap * 0.6, neck, -r.length / 2 + cap * 0.6), 0, cylinder(r.body, metallic), true,
                      r.lying});
    shapes.push_back({box(cap, r.thickness, -r.length / 2), r.thickness * 0.45, cylinder(r.body, metallic), true, r.lying});
    shapes.push_back({box(cap, r.thickness, r.length / 2 - cap), r.thickness * 0.45, cylinder(r.body, metallic), true,
                      r.lying});

    const double band = r.length * r.bandWidth;
    const double first = -r.length / 2 + cap * 0.45;
    const double gap = band * 1.55;
    for (std::size_t i = 0; i < r.bands.size(); ++i) {
        const bool last = i + 1 == r.bands.size() && r.bands.size() > 3;
        const double from = last ? r.length / 2 - cap * 0.45 - band : first + static_cast<double>(i) * gap;
        const bool onCap = from < -r.length / 2 + cap || from + band > r.length / 2 - cap;
        shapes.push_back({box(band, onCap ? r.thickness : neck, from), 0, cylinder(r.bands[i], r.bands[i] == kGold),
                          true, r.lying});
    }
}

QLinearGradient gradientOf(const Shape& s)
{
    QLinearGradient g = s.lying ? QLinearGradient(s.box.topLeft(), s.box.bottomLeft())
                                : QLinearGradient(s.box.topLeft(), s.box.topRight());
    for (const Stop& stop : s.stops)
        g.setColorAt(stop.at, stop.colour);
    return g;
}

void paint(QPainter& p, const std::vector<Shape>& shapes)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Shape& s : shapes) {
        p.setBrush(gradientOf(s));
        if (s.radius > 0)
            p.drawRoundedRect(s.box, s.radius, s.radius);
        else
            p.drawRect(s.box);
    }
}

// The icon: one four-band part (brown, black, red, gold: 1 kΩ ± 5 %) standing
// upright in a 26 x 32 box.
const QSizeF kIconBox(26, 32);

std::vector<Shape> iconShapes()
{
    std::vector<Shape> shapes;
    addResistor(shapes, {{13, 16}, 24, 12, 4, kCarbonBody, {kBrown, kBlack, kRed, kGold}, false, 0.11});
    return shapes;
}

// The main window's picture, designed at the 281 x 58 the window shows it and
// squeezed into 221 x 58, so that the stretching gives the shapes back.
const QSizeF kPictureBox(281, 58);
const QSize kPictureSize(221, 58);

std::vector<Shape> pictureShapes()
{
    std::vector<Shape> shapes;
    // 4.7 kΩ ± 5 % carbon film, and 10 kΩ ± 1 % metal film.
    addResistor(shapes, {{140, 16}, 120, 19, 72, kCarbonBody, {kYellow, kViolet, kRed, kGold}, true});
    addResistor(shapes, {{140, 42}, 120, 19, 72, kMetalBody, {kBrown, kBlack, kBlack, kRed, kBrown}, true});
    return shapes;
}

QImage drawIcon(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const double scale = std::min(size.width() / kIconBox.width(), size.height() / kIconBox.height());
    p.translate((size.width() - kIconBox.width() * scale) / 2, (size.height() - kIconBox.height() * scale) / 2);
    p.scale(scale, scale);
    paint(p, iconShapes());
    return image;
}

QImage drawPicture()
{
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(kBackdrop);
    QPainter p(&image);
    p.scale(kPictureSize.width() / kPictureBox.width(), kPictureSize.height() / kPictureBox.height());
    paint(p, pictureShapes());
    p.end();
    // The corner must keep the backdrop's colour exactly: it is the key.
    image.setPixelColor(0, image.height() - 1, kBackdrop);
    return image.convertToFormat(QImage::Format_RGB888);
}

QString svgOf(const std::vector<Shape>& shapes, QSizeF box)
{
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << box.width() << "\" height=\"" << box.height()
        << "\" viewBox=\"0 0 " << box.width() << ' ' << box.height() << "\">\n<defs>\n";
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        out << "  <linearGradient id=\"g" << i << "\" gradientUnits=\"objectBoundingBox\" x1=\"0\" y1=\"0\" x2=\""
            << (s.lying ? 0 : 1) << "\" y2=\"" << (s.lying ? 1 : 0) << "\">";
        for (const Stop& stop : s.stops)
            out << "<stop offset=\"" << stop.at << "\" stop-color=\"" << stop.colour.name() << "\"/>";
        out << "</linearGradient>\n";
    }
    out << "</defs>\n";
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        out << "<rect x=\"" << s.box.x() << "\" y=\"" << s.box.y() << "\" width=\"" << s.box.width() << "\" height=\""
            << s.box.height() << "\" rx=\"" << s.radius << "\" fill=\"url(#g" << i << ")\"/>\n";
    }
    out << "</svg>\n";
    return svg;
}

bool save(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "main_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool saveText(const QString& text, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "main_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QSize parseSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false;
    bool okH = true;
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.size() > 1 ? parts.value(1).toInt(&okH) : w;
    if (!okW || !okH || parts.size() > 2 || w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return {};
    return {w, h};
}

// The colour of the bottom-left pixel made see-through wherever it is.
QImage keyed(const QImage& original)
{
    QImage picture = original.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (line[x] == background)
                line[x] = background & 0x00ffffffu;
        }
    }
    return picture;
}

int usage()
{
    std::fprintf(stderr, "usage: main_pictures <folder>\n"
                         "       main_pictures --icon <size or WxH> <file.png>\n"
                         "       main_pictures --icon-svg <file.svg>\n"
                         "       main_pictures --key <in.png> <out.png>\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();

    if (args.size() == 3 && args[0] == QLatin1String("--icon")) {
        const QSize size = parseSize(args[1]);
        if (!size.isValid())
            return usage();
        return save(drawIcon(size), args[2]) ? 0 : 1;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--key")) {
        const QImage original(args[1]);
        if (original.isNull()) {
            std::fprintf(stderr, "main_pictures: cannot read %s\n", qPrintable(args[1]));
            return 1;
        }
        return save(keyed(original), args[2]) ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--icon-svg"))
        return saveText(svgOf(iconShapes(), kIconBox), args[1]) ? 0 : 1;
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return usage();

    const QDir folder(args[0]);
    const bool ok = save(drawPicture(), folder.filePath(QStringLiteral("Image1.png")))
                    && save(drawIcon({26, 32}), folder.filePath(QStringLiteral("Tarvik-icon.png")))
                    && saveText(svgOf(iconShapes(), kIconBox), folder.filePath(QStringLiteral("Tarvik-icon.svg")));
    return ok ? 0 : 1;
}
