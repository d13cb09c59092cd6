#include "ui/HelpText.h"

#include "evaluation/BandColours.h"
#include "evaluation/NumberFormat.h"

#include <QFile>
#include <QStringList>

#include <string_view>

namespace {

const QString kNotOnThisBand = QStringLiteral("—");

QString cell(const QString& text)
{
    return QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped());
}

QString textOrDash(const Lookup<std::string_view>& lookup)
{
    return lookup.status == LookupStatus::Found ? QString::fromUtf8(lookup.value) : kNotOnThisBand;
}

} // namespace

QString colourMeaningsTable(const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    QStringList rows;
    rows << QStringLiteral("<tr><th>kolor</th><th>cyfra</th><th>mnożnik</th><th>tolerancja</th>"
                           "<th>współczynnik temperaturowy</th></tr>");
    // Every colour of the full list but "Brak"; the digit colours are those
    // that the digit list has before its own "Brak", and a digit is the
    // colour's place in the list.
    for (int index = 0; index < kFullListAbsent; ++index) {
        const QString colour = QString::fromUtf8(kFullColourList[static_cast<std::size_t>(index)]);
        const QString digit = index < kDigitListAbsent ? QString::number(index) : kNotOnThisBand;
        const auto multiplier = multiplierOf(index);
        const QString factor = multiplier.status == LookupStatus::Found
                                   ? QStringLiteral("× ") + QString::fromStdString(formatGeneral(multiplier.value, separator))
                                   : kNotOnThisBand;
        rows << QStringLiteral("<tr>") + cell(colour) + cell(digit) + cell(factor)
                    + cell(textOrDash(toleranceOf(index))) + cell(textOrDash(temperatureCoefficientOf(index)))
                    + QStringLiteral("</tr>");
    }
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n%1\n</table>")
        .arg(rows.join(QLatin1Char('\n')));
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
