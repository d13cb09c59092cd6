// Where a window is moved so that it lies on the screen, and the colour that
// a text is given so that it can be read on its background.

#include "platform/ReadableText.h"
#include "platform/WindowFrame.h"

#include <QApplication>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QScopeGuard>
#include <QSize>
#include <QTest>

// Table-driven checks of four free functions: two place a window frame, two deal with text
// contrast. Qt Test pairs each slot with the "_data" slot of the same name, runs that one first to
// fill the table, then runs the test once per row, where QFETCH reads the columns back by name and
// type. The rows share no state except the application's layout direction, which frameToFit
// changes and puts back. Since the slots bear the names of the functions they test, calls to those
// functions need the leading "::".
class TestFrameColours : public QObject {
    Q_OBJECT
private slots:
    void frameToFit_data();
    void frameToFit();
    void frameBeside_data();
    void frameBeside();
    void contrastRatio_data();
    void contrastRatio();
    void readableOn_data();
    void readableOn();
};

void TestFrameColours::frameToFit_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("smallest");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // The values must be streamed in the order of the columns above. Three of the columns are
    // QRect, so a swap among them would pass the type check unnoticed. The direction comes last so
    // that left-to-right rows can leave it out.
    const auto row = [](const char* name, const QRect& frame, const QRect& area, const QSize& smallest,
                        const QRect& expected, Qt::LayoutDirection direction = Qt::LeftToRight) {
        QTest::newRow(name) << frame << area << smallest << expected << direction;
    };

    const QRect screen(0, 0, 640, 512);   // 1280 x 1024 at a scale of 2
    // Smaller than every expected frame in the rows that use it, so the least size plays no part
    // there.
    const QSize any(50, 40);
    row("fits: kept", QRect(166, 107, 298, 137), screen, any, QRect(166, 107, 298, 137));
    row("fits exactly: kept", QRect(42, 0, 598, 512), screen, any, QRect(42, 0, 598, 512));
    // The frame would end at 166 + 598 = 764, past 640, so x becomes 640 - 598 = 42; y is left
    // alone.
    row("off the right: moved just enough", QRect(166, 107, 598, 300), screen, any, QRect(42, 107, 598, 300));
    row("off the bottom: moved just enough", QRect(247, 400, 300, 230), screen, any, QRect(247, 282, 300, 230));
    row("off the left and top", QRect(-30, -5, 100, 100), screen, any, QRect(0, 0, 100, 100));
    row("off right and bottom", QRect(600, 500, 100, 100), screen, any, QRect(540, 412, 100, 100));
    // 1024 x 768 at a scale of 2: the main window's frame is wider than the
    // screen, and it can be made smaller (its contents then scroll).
    const QRect small(0, 0, 512, 384);
    // The width is cut from 598 to 512 and x goes to 0. The height fits, but 107 + 295 = 402 is
    // past 384, so y becomes 384 - 295 = 89.
    row("wider than the area: made as wide", QRect(166, 107, 598, 295), small, any, QRect(0, 89, 512, 295));
    row("larger both ways: made as large", QRect(166, 107, 598, 500), small, any, QRect(0, 0, 512, 384));
    // 560 cannot shrink to 512, so one end has to stick out: x = 512 - 560 = -48 puts the right
    // edge on the area's edge.
    row("no smaller than its least size: the right end shows",
        QRect(166, 107, 598, 100), small, QSize(560, 100), QRect(-48, 107, 560, 100));
    row("no smaller than its least size, right to left: the left end shows",
        QRect(166, 107, 598, 100), small, QSize(560, 100), QRect(0, 107, 560, 100), Qt::RightToLeft);
    row("fixed size, taller than the area: the title bar shows",
        QRect(100, 50, 300, 500), small, QSize(300, 500), QRect(100, 0, 300, 500));
    // A panel at the top or left takes part of the screen.
    row("area below a panel", QRect(100, 10, 200, 100), QRect(0, 30, 640, 482), any, QRect(100, 30, 200, 100));
    // The area does not start at 0, so its right edge is 1280 + 800 = 2080 and x becomes 2080 -
    // 400 = 1680.
    row("second screen to the right", QRect(1900, 107, 400, 200), QRect(1280, 0, 800, 600), any, QRect(1680, 107, 400, 200));
}

void TestFrameColours::frameToFit()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QSize, smallest);
    QFETCH(QRect, expected);
    QFETCH(Qt::LayoutDirection, direction);
    QGuiApplication::setLayoutDirection(direction);
    // A failing QCOMPARE returns from the function at once; the guard still restores the
    // direction, so later rows and tests don't run right to left.
    const auto leftToRight = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    QCOMPARE(::frameToFit(frame, area, smallest), expected);
}

void TestFrameColours::frameBeside_data()
{
    QTest::addColumn<QRect>("other");
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");

    // The help window's frame beside the main window's, as the main window
    // is laid out, with its bands on the left.
    const QSize help(568, 508);
    // Its right edge is at 166 + 596 = 762 and its bottom at 107 + 282 = 389, the figures that the
    // expected places start from.
    const QRect main(166, 107, 596, 282);
    const QRect bands(170, 160, 201, 217);
    QTest::newRow("room to the right") << main << bands << QRect(0, 0, 1920, 1080) << QRect(QPoint(762, 107), help);
    // To the right, 762 + 568 = 1330 is past 1280, and to the left 166 - 568 is negative. Below,
    // 389 + 508 = 897 fits in 1024.
    QTest::newRow("1280 x 1024: below") << main << bands << QRect(0, 0, 1280, 1024) << QRect(QPoint(166, 389), help);
    QTest::newRow("room on both sides: to the right")
        << main.translated(834, 0) << bands.translated(834, 0) << QRect(0, 0, 2560, 1440)
        << QRect(QPoint(1596, 107), help);
    // The main window now spans 1000 to 1596. On the right 1596 + 568 = 2164 is past 1920, so the
    // help goes to 1000 - 568 = 432.
    QTest::newRow("room to the left only")
        << main.translated(834, 0) << bands.translated(834, 0) << QRect(0, 0, 1920, 1080) << QRect(QPoint(432, 107), help);
    QTest::newRow("room above and below: below")
        << main.translated(0, 413) << bands.translated(0, 413) << QRect(0, 0, 1280, 1600) << QRect(QPoint(166, 802), help);
    // The place above starts at 667 - 508 = 159, which is still under the panel's edge at 30.
    QTest::newRow("above, below a panel")
        << main.translated(0, 560) << bands.translated(0, 560) << QRect(0, 30, 1280, 994) << QRect(QPoint(166, 159), help);
    // 1024 x 768: no room beside it.
    QTest::newRow("no room: the least of it covered, the bands clear")
        << main << bands << QRect(0, 0, 1024, 768) << QRect(QPoint(456, 260), help);
    // The bands span 404 to 605, so help frames at x = 0 (to 568) and at x = 456 both touch them.
    // The left one covers 168 pixels of the main window's width, the right one 540.
    QTest::newRow("no place clear of the bands: the least covered")
        << main.translated(234, 0) << bands.translated(234, 0) << QRect(0, 0, 1024, 768) << QRect(QPoint(0, 260), help);
    // At x = 0 the help would cover less of the main window (268 wide against 440), but it would
    // reach into the kept part, which spans 304 to 454. Starting at 456 just misses it.
    QTest::newRow("the least covered is over the kept part: another place")
        << main.translated(134, 0) << QRect(304, 160, 150, 217) << QRect(0, 0, 1024, 860) << QRect(QPoint(456, 352), help);
    QTest::newRow("second screen to the right")
        << main.translated(1280, 0) << bands.translated(1280, 0) << QRect(1280, 0, 1280, 1024)
        << QRect(QPoint(1446, 389), help);
    QTest::newRow("larger than the area: its top left corner in it")
        << main << bands << QRect(0, 0, 512, 384) << QRect(QPoint(0, 0), help);
}

void TestFrameColours::frameBeside()
{
    QFETCH(QRect, other);
    QFETCH(QRect, keepClear);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    // The size passed in is taken from the expected frame, so a row tests the position and that
    // the size comes back unchanged.
    QCOMPARE(::frameBeside(expected.size(), other, keepClear, area), expected);
}

void TestFrameColours::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    // Figures of the WCAG's own examples and common checkers.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x80, 0, 0) << QColor(0x80, 0, 0) << 1.0;
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.59;
    QTest::newRow("maroon on white") << QColor(128, 0, 0) << QColor(Qt::white) << 10.95;
    QTest::newRow("grey 767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("blue on Fusion's dark face") << QColor(0, 0, 255) << QColor(0x35, 0x35, 0x35) << 1.43;
}

void TestFrameColours::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The table's figures are rounded to two decimals, hence the tolerance of 0.01.
    QVERIFY2(qAbs(::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(::contrastRatio(a, b))));
    // The order of the two colours must not matter: text and background can be swapped.
    QCOMPARE(::contrastRatio(a, b), ::contrastRatio(b, a));
}

void TestFrameColours::readableOn_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");

    const QColor light(0xef, 0xef, 0xef);     // Fusion's light face
    const QColor dark(0x35, 0x35, 0x35);      // a dark palette's face
    const QColor adwaitaDark(0x35, 0x35, 0x35);
    QTest::newRow("blue on light") << QColor(0, 0, 255) << light << true;
    QTest::newRow("maroon on light") << QColor(128, 0, 0) << light << true;
    QTest::newRow("black on light") << QColor(Qt::black) << light << true;
    // Blue has a ratio of only 1.43 here, as in the contrastRatio table, so it has to change.
    QTest::newRow("blue on dark") << QColor(0, 0, 255) << dark << false;
    QTest::newRow("maroon on dark") << QColor(128, 0, 0) << dark << false;
    QTest::newRow("black on dark") << QColor(Qt::black) << adwaitaDark << false;
    QTest::newRow("white on dark") << QColor(Qt::white) << dark << true;
    QTest::newRow("yellow on white") << QColor(255, 255, 0) << QColor(Qt::white) << false;
    QTest::newRow("blue on mid grey") << QColor(0, 0, 255) << QColor(0x80, 0x80, 0x80) << false;
}

void TestFrameColours::readableOn()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(bool, kept);

    const QColor shown = ::readableOn(wanted, background);
    // Checked for kept and changed colours alike, so a row marked as kept also fails if its colour
    // is not readable as it stands.
    QVERIFY2(::contrastRatio(shown, background) >= kReadableContrast, qPrintable(shown.name()));
    if (kept) {
        QCOMPARE(shown, wanted);
        return;
    }
    QVERIFY(shown != wanted);
    // Made readable with as little change as it takes, and the hue kept.
    QVERIFY(::contrastRatio(shown, background) < kReadableContrast + 0.3);
    // hsvHue() is -1 for a colour without a hue, such as black, which has none to keep. The 2
    // degrees allow for rounding to whole colour values.
    if (wanted.hsvHue() >= 0)
        QVERIFY2(qAbs(shown.hsvHue() - wanted.hsvHue()) <= 2, qPrintable(shown.name()));
}

// The .moc include below must stay: the Q_OBJECT class is declared in this source file, not in a
// header.
QTEST_MAIN(TestFrameColours)
#include "tst_frame_colours.moc"
