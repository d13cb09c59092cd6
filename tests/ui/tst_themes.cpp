// Every text of the windows, the boxes and the help, rendered as they are
// shown, stands out from what is behind it by the contrast that text needs
// (WCAG AA), under a light and a dark palette; under the light one the
// colours the windows are laid out with are the ones rendered.

#include "platform/MessageBoxes.h"
#include "platform/ReadableText.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/platform/TestApplication.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/HelpWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

// Fusion's dark palette as applications and themes commonly set it.
QPalette darkPalette()
{
    QPalette p;
    const QColor face(0x35, 0x35, 0x35);
    const QColor base(0x23, 0x23, 0x23);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::ToolTipBase, face);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    // The calls above set a role in all colour groups at once, so these greys must come after
    // them; put first, they would be overwritten with white.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

// Filled by look() from pixels alone, whatever palette the control claims to use. In an area of a
// single colour, text ends up equal to background, a contrast of 1, so a control whose text is not
// painted fails the check instead of passing.
struct Rendered {
    QColor background;   // the commonest colour of the control's area
    QColor text;         // the colour that stands out most from it
    QSet<QRgb> colours;
};

// What a control looks like inside a rendering of its window.
Rendered look(const QImage& window, QWidget* control, QWidget* top)
{
    // Inside the control's frame, whose outline would outnumber any one
    // colour of a shaded face.
    const int inset = qMin(3, qMin(control->width(), control->height()) / 4);
    // A control 75 x 24 is inset by 3 on each side; one only 8 high by 8 / 4 = 2, so that small
    // controls keep an area to read. Clipping to the image keeps the loops below inside it when a
    // control reaches past the window's edge.
    const QRect area = QRect(control->mapTo(top, QPoint(0, 0)), control->size())
                           .adjusted(inset, inset, -inset, -inset)
                           .intersected(window.rect());
    QHash<QRgb, int> counts;
    Rendered seen;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Alpha is forced to opaque so that one colour is counted under one key, and so that
            // the values compare equal to those made by qRgb().
            const QRgb pixel = window.pixel(x, y) | 0xff000000u;
            ++counts[pixel];
            seen.colours.insert(pixel);
        }
    }
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            seen.background = QColor::fromRgb(it.key());
        }
    }
    // A second pass, because the background has to be settled first. Smoothed edges of letters are
    // blends of text and background, so the colour furthest from the background is taken as the
    // text's own.
    double best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor::fromRgb(it.key()), seen.background);
        if (ratio > best) {
            best = ratio;
            seen.text = QColor::fromRgb(it.key());
        }
    }
    return seen;
}

QString describe(QWidget* control, const Rendered& seen)
{
    // An unnamed control is told by class and size, such as "QLabel 80x17". The three strings go
    // in with one call, so a percent sign in a name is not taken for a place to fill.
    return QStringLiteral("%1: %2 on %3 (%4:1)")
        .arg(control->objectName().isEmpty() ? QLatin1String(control->metaObject()->className()) + QLatin1Char(' ') + QString::number(control->width()) + QLatin1Char('x') + QString::number(control->height()) : control->objectName(), seen.text.name(), seen.background.name())
        .arg(contrastRatio(seen.text, seen.background), 0, 'f', 2);
}

// Every control that shows a text of its own.
QList<QWidget*> textControls(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // A hidden control is not in the rendering; its place would show whatever else is painted
        // there.
        if (!child->isVisible())
            continue;
        // Labels, buttons and plain text editors without text are passed over, since they would
        // show one colour and fail. For both kinds of editor the viewport is taken, as the text is
        // painted there and not on the frame around it.
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty())
            found.append(child);
        else if (qobject_cast<QAbstractButton*>(child) && !qobject_cast<QAbstractButton*>(child)->text().isEmpty())
            found.append(child);
        else if (qobject_cast<QComboBox*>(child) || qobject_cast<QMenuBar*>(child))
            found.append(child);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(child); memo && !memo->toPlainText().isEmpty())
            found.append(memo->viewport());
        else if (auto* text = qobject_cast<QTextEdit*>(child))
            found.append(text->viewport());
    }
    return found;
}

void checkReadable(QWidget* window)
{
    const QImage rendering = window->grab().toImage();
    const auto controls = textControls(window);
    // Without this, a window in which nothing was found would pass unchecked.
    QVERIFY2(!controls.isEmpty(), qPrintable(window->objectName()));
    for (QWidget* control : controls) {
        const Rendered seen = look(rendering, control, window);
        // A failure returns from this helper only: the test is marked failed, but its caller goes
        // on to the next window.
        QVERIFY2(contrastRatio(seen.text, seen.background) >= kReadableContrast, qPrintable(describe(control, seen)));
    }
}

} // namespace

class TestThemes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyTextReadable_data();
    void everyTextReadable();
    void givenColoursKeptInALightPalette();

private:
    void usePalette(bool dark);
    // A member and not a local, so that cleanup() decides when the windows go, also after a check
    // has returned early.
    std::unique_ptr<ProgramWindows> m_windows;
};

void TestThemes::init()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestThemes::cleanup()
{
    // The windows go before the palette is put back, so they are not repainted for it and the next
    // row starts with none.
    m_windows.reset();
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestThemes::usePalette(bool dark)
{
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
}

void TestThemes::everyTextReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("paletteFirst");   // else changed while the windows are up

    QTest::newRow("light") << false << true;
    QTest::newRow("dark") << true << true;
    // The windows are built under the standard palette here, so colours worked out only at
    // construction would show up as unreadable.
    QTest::newRow("dark, switched to while running") << true << false;
}

void TestThemes::everyTextReadable()
{
    QFETCH(bool, dark);
    QFETCH(bool, paletteFirst);

    if (paletteFirst)
        usePalette(dark);
    m_windows = std::make_unique<ProgramWindows>();
    if (!paletteFirst)
        usePalette(dark);
    TForm1* main = m_windows->main();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    // With a result in the view.
    const QList<int> bands{4, 7, 2, 11, 12, 12};
    // Boxes are numbered from 1 and the list from 0: ComboBox1 gets index 4, ComboBox6 index 12.
    for (int band = 1; band <= 6; ++band)
        main->findChild<QComboBox*>(QStringLiteral("ComboBox%1").arg(band))->setCurrentIndex(bands[band - 1]);
    main->Button1Click();
    checkReadable(main);

    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    checkReadable(Form2);
    Form2->hide();

    // A local, so it is gone before cleanup() destroys the main window it was given.
    HelpWindow help(main);
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    checkReadable(&help);
    help.hide();

    // A message box and the default error box, as they show.
    for (const bool errorBox : {false, true}) {
        // Set only by the callback; without it, a box that never came up would count as readable.
        bool looked = false;
        BoxWatcher watcher(Dismiss::Enter, [&](QMessageBox* box) {
            checkReadable(box);
            looked = true;
        });
        if (errorBox)
            showDefaultErrorBox(QStringLiteral("Nie można otworzyć pliku"));
        else
            showMessageBox(QStringLiteral("Musisz wybrać wszystkie paski"));
        QVERIFY(looked);
    }
}

void TestThemes::givenColoursKeptInALightPalette()
{
    usePalette(false);
    m_windows = std::make_unique<ProgramWindows>();
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    const QImage rendering = Form2->grab().toImage();
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb maroon = qRgb(128, 0, 0);
    for (const auto& [name, colour] : {std::pair{"Label4", blue}, std::pair{"Label7", blue}, std::pair{"Label8", maroon}}) {
        auto* label = Form2->findChild<QLabel*>(QLatin1String(name));
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText).rgb(), colour);
        // The palette can hold the colour while something else is painted, so the exact value must
        // also occur among the label's pixels.
        QVERIFY2(look(rendering, label, Form2).colours.contains(colour), name);
    }
    Form2->hide();
}

int main(int argc, char* argv[])
{
    TestApplication application(argc, argv);
    TestThemes test;
    // The exit status is the number of failed tests, zero when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_themes.moc"
