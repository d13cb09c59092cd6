#include "platform/ReadableText.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

double channel(double value)
{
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
        update();
    }

    void update()
    {
        if (m_updating)
            return;
        m_updating = true;
        const QWidget* behind = m_widget->parentWidget() ? m_widget->parentWidget() : m_widget;
        const QColor background = behind->palette().color(behind->backgroundRole());
        QPalette palette = m_widget->palette();
        const QColor shown = readableOn(m_given, background);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, shown);
        if (palette != m_widget->palette())
            m_widget->setPalette(palette);
        m_updating = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
                || event->type() == QEvent::StyleChange
                || event->type() == QEvent::ParentChange))
            update();
        return false;
    }

private:
    QWidget* m_widget;
    QColor m_given;
    bool m_updating = false;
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
    double low = 0;
    double high = 1;
    for (int step = 0; step < 20; ++step) {
        const double share = (low + high) / 2;
        if (contrastRatio(mixed(wanted, end, share), background) >= kReadableContrast)
            high = share;
        else
            low = share;
    }
    // Rounded to whole channels, the mix may fall just short; a further step
    // of 1/255 towards the end settles it.
    QColor result = mixed(wanted, end, high);
    for (int extra = 1; contrastRatio(result, background) < kReadableContrast && extra < 255; ++extra)
        result = mixed(wanted, end, std::min(1.0, high + extra / 255.0));
    return result;
}

void keepTextReadable(QWidget* widget)
{
    auto* keeper = new ReadableText(widget);
    widget->installEventFilter(keeper);
}
