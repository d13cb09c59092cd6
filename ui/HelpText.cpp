#include "ui/HelpText.h"

#include "evaluation/BandColours.h"
#include "evaluation/NumberFormat.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <string_view>

namespace {

const QString kNotOnThisBand = QStringLiteral("—");

QString textOrDash(const Lookup<std::string_view>& lookup)
{
    return lookup.status == LookupStatus::Found ? QString::fromUtf8(lookup.value) : kNotOnThisBand;
}

// Each row one line of text, its columns lined up in a fixed-width face: a
// screen reader reads a line at a time, so a colour is read with all that it
// means (the cells of a rich-text table it reads one at a time, down each
// column).
QString textTable(const QList<QStringList>& rows)
{
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column)
            line += row[column].leftJustified(widths[column] + 2);
        lines << line.trimmed().toHtmlEscaped();
    }
    const QString header = lines.takeFirst();
    return QStringLiteral("<pre><b>%1</b>\n%2</pre>").arg(header, lines.join(QLatin1Char('\n')));
}

} // namespace

QString colourMeaningsTable(const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    QList<QStringList> rows = {{QStringLiteral("kolor"), QStringLiteral("cyfra"), QStringLiteral("mnożnik"),
                                QStringLiteral("tolerancja"), QStringLiteral("współczynnik temperaturowy")}};
    // Every colour of the full list but "Brak"; the digit colours are those
    // that the digit list has before its own "Brak", and a digit is the
    // colour's place in the list.
    for (int index = 0; index < kFullListAbsent; ++index) {
        const auto multiplier = multiplierOf(index);
        rows.append({QString::fromUtf8(kFullColourList[static_cast<std::size_t>(index)]),
                     index < kDigitListAbsent ? QString::number(index) : kNotOnThisBand,
                     multiplier.status == LookupStatus::Found
                         ? QStringLiteral("× ") + QString::fromStdString(formatGeneral(multiplier.value, separator))
                         : kNotOnThisBand,
                     textOrDash(toleranceOf(index)), textOrDash(temperatureCoefficientOf(index))});
    }
    return textTable(rows);
}

QString helpText(const QString& decimalSeparator)
{
    QFile page(QStringLiteral(":/help.html"));
    if (!page.open(QIODevice::ReadOnly))
        return colourMeaningsTable(decimalSeparator);
    QString text = QString::fromUtf8(page.readAll());
    text.replace(QStringLiteral("<!--colours-->"), colourMeaningsTable(decimalSeparator));
    return text;
}
