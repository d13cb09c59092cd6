/*
 * Measures the contrast of two colours from their luminance and blends a colour towards white or
 * black until it is high enough. An event filter owned by the widget remembers the text colour
 * found at the start and works from that one each time, so corrections do not pile up over
 * palette, style and parent changes.
 */
#include "platform/ReadableText.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

double channel(double value)
{
    // Undoes the sRGB curve, as luminance is a weighted sum of linear light.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // In whole 8-bit channels, as the text is drawn.
    const auto channelOf = [share](int from, int to) { return qRound(from + (to - from) * share); };
    return QColor(channelOf(a.red(), b.red()), channelOf(a.green(), b.green()), channelOf(a.blue(), b.blue()));
}

class ReadableText : public QObject {
public:
    explicit ReadableText(QWidget* widget)
        : QObject(widget)
        , m_widget(widget)
        , m_given(widget->palette().color(QPalette::Active, QPalette::WindowText))
    {
        // Runs after m_given is taken from the palette, which this call may change.
        update();
    }

    // Setting the palette comes back here through the filter, and then finds
    // nothing to change.
    void update()
    {
        // The text is measured against the parent's background; a widget without a parent against
        // its own.
        const QWidget* behind = m_widget->parentWidget() ? m_widget->parentWidget() : m_widget;
        const QColor background = behind->palette().color(behind->backgroundRole());
        QPalette palette = m_widget->palette();
        const QColor shown = readableOn(m_given, background);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, shown);
        if (palette != m_widget->palette())
            m_widget->setPalette(palette);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
                || event->type() == QEvent::StyleChange
                || event->type() == QEvent::ParentChange))
            update();
        // The event still goes on to the widget.
        return false;
    }

private:
    QWidget* m_widget;
    QColor m_given;
};

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background)
{
    if (contrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    // Towards whichever end stands out more from the background.
    const QColor end = contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    // The least share of it, in steps of 1/255, so that no channel moves by
    // more than one level a step.
    for (int step = 1; step < 255; ++step) {
        // Mixed afresh from the wanted colour, so that rounding does not add up from step to step.
        const QColor result = mixed(wanted, end, step / 255.0);
        if (contrastRatio(result, background) >= kReadableContrast)
            return result;
    }
    // The contrasts with white and with black multiply to 1.05 / 0.05 = 21, so the larger is at
    // least about 4.58 and this end always reaches 4.5.
    return end;
}

void keepTextReadable(QWidget* widget)
{
    auto* keeper = new ReadableText(widget);
    // Installed after the constructor's update(), whose palette change therefore does not come
    // back through the filter.
    widget->installEventFilter(keeper);
}
