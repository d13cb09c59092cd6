// The program's own help: its table of colours says what the evaluation's
// tables say, in the regional decimal separator, a row to a line.

#include "ui/HelpText.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

namespace {

// A table's rows as the plain text shows them, one line each: its cells, and
// the column where each begins (cells stand at least two spaces apart).
struct Row {
    QString cells; // "cell|cell|..."
    QList<qsizetype> starts;
};

QList<Row> rows(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QList<Row> found;
    static const QRegularExpression cell(QStringLiteral("\\S+(?: \\S+)*"));
    for (const QString& line : document.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        Row row;
        QStringList cells;
        for (auto c = cell.globalMatch(line); c.hasNext();) {
            const QRegularExpressionMatch match = c.next();
            cells.append(match.captured());
            row.starts.append(match.capturedStart());
        }
        row.cells = cells.join(QLatin1Char('|'));
        found.append(row);
    }
    return found;
}

} // namespace

class TestHelpText : public QObject {
    Q_OBJECT
private slots:
    void colourTable_data();
    void colourTable();
    void pageHoldsTheTable();
};

void TestHelpText::colourTable_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("row");   // 0 is the header
    QTest::addColumn<QString>("expected");

    QTest::newRow("header") << "," << 0 << "kolor|cyfra|mnożnik|tolerancja|współczynnik temperaturowy";
    QTest::newRow("black") << "," << 1 << "Czarny|0|× 1|—|+/- 250% ppm/K";
    QTest::newRow("orange") << "," << 4 << "Pomarańczowy|3|× 1000|+/- 15%|—";
    QTest::newRow("violet") << "," << 8 << "Fioletowy|7|× 10000000|+/- 0.1%|+/- 5% ppm/K";
    QTest::newRow("grey") << "," << 9 << "Szary|8|—|—|+/- 1% ppm/K";
    QTest::newRow("white") << "," << 10 << "Biały|9|—|—|—";
    QTest::newRow("silver, comma") << "," << 11 << "Srebrny|—|× 0,01|+/- 10%|—";
    QTest::newRow("gold, comma") << "," << 12 << "Złoty|—|× 0,1|+/- 5%|—";
    QTest::newRow("gold, point") << "." << 12 << "Złoty|—|× 0.1|+/- 5%|—";
}

void TestHelpText::colourTable()
{
    QFETCH(QString, separator);
    QFETCH(int, row);
    QFETCH(QString, expected);

    const QList<Row> table = rows(colourMeaningsTable(separator));
    // Every colour but "Brak", after the header.
    QCOMPARE(table.size(), 13);
    QCOMPARE(table.at(row).cells, expected);
    // Lined up under the header.
    QCOMPARE(table.at(row).starts, table.at(0).starts);
}

void TestHelpText::pageHoldsTheTable()
{
    const QString page = helpText(QStringLiteral(","));
    QVERIFY(page.contains(colourMeaningsTable(QStringLiteral(","))));
    QTextDocument document;
    document.setHtml(page);
    const QString text = document.toPlainText();
    for (const char* part : {"Tarvik — pomoc", "Brak", "Ctrl+H", "Ctrl+A", "Ctrl+Z", "Muzyka", "muza.mid", "help.hlp",
                             "Tab", "Orca"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    // A field's name ("2 pasek") is never broken across two lines (the raw
    // text keeps the non-breaking spaces that the plain one makes spaces).
    const QString raw = document.toRawText();
    QVERIFY(raw.contains(QStringLiteral("2\u00a0pasek")));
    const QRegularExpression breakable(QStringLiteral("\\d[ \\t\\n\\x{2029}]+pasek"));
    QVERIFY2(!breakable.match(raw).hasMatch(), qPrintable(breakable.match(raw).captured()));
}

QTEST_MAIN(TestHelpText)
#include "tst_help_text.moc"
