/*
 * Checks the About window, TForm2, on its own, without the main window that normally opens it.
 * Layout, fonts, colours and pictures are read straight from the widgets, while behaviour is
 * tested by really running the form modally. For that a test hands a callback to showModally,
 * which runs it inside the form's event loop and then closes the form. Callbacks only act and
 * record into locals; the test judges the recorded values once the modal call has returned.
 */
#include "ui/Unit2.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Shows the window modally, as the main window's "About..." does, runs
// whileOpen inside its message loop and closes it the way the window frame
// does. Returns once the modal show has returned.
void showModally(TForm2& form, const std::function<void()>& whileOpen)
{
    // A zero timer set before exec() fires only once the modal loop turns, so whileOpen finds the
    // form already up. The callback is captured by copy, while the form is captured by reference
    // and has to outlive the call.
    QTimer::singleShot(0, &form, [&form, whileOpen] {
        whileOpen();
        form.close();
    });
    // Never let a fault hang the test run.
    QPointer<TForm2> guarded(&form);
    // This covers a whileOpen whose close() did not end the loop: after 10 seconds the form is
    // closed from here and the test can go on to fail by its own checks. The QPointer turns null
    // if the form is deleted first.
    QTimer::singleShot(10000, &form, [guarded] {
        if (guarded && guarded->isVisible()) {
            qWarning("the About window was still open: closed by the watchdog");
            guarded->close();
        }
    });
    // Blocks until the form is hidden, so locals captured by reference in whileOpen are filled in
    // when the caller goes on.
    form.exec();
}

// windowHandle() is null until the form has a native window, so call this from within
// showModally's callback.
void pressKey(TForm2& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Through the window, as the window system delivers keys.
    QTest::keyClick(form.windowHandle(), key, modifiers);
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void labels_data();
    void labels();
    void pictures();
    void nothingTakesTheFocus();
    void keysDoNotCloseIt_data();
    void keysDoNotCloseIt();
    void closingHidesIt();
    void keepsItsPlaceWhenMoved();
    void cannotBeResized();

private:
    // Made anew by init() before each test function and each of its data rows, and destroyed by
    // cleanup(), so a move or resize in one test cannot leak into the next.
    std::unique_ptr<TForm2> m_form;
};

void TestAbout::init()
{
    m_form = std::make_unique<TForm2>();
}

void TestAbout::cleanup()
{
    m_form.reset();
}

void TestAbout::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("About..."));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->pos(), QPoint(247, 125));
    QCOMPARE(m_form->size(), QSize(416, 204));

    const Qt::WindowFlags flags = m_form->windowFlags();
    // The mask strips the hint bits, leaving the window type alone to be compared.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    // Shown, it comes up where it was laid out, not centred.
    bool visible = false;
    QPoint shownAt;
    QSize shownSize;
    // The values are checked after the loop because a failing QVERIFY or QCOMPARE returns from the
    // function it stands in, which here would be just the lambda.
    showModally(*m_form, [&] {
        visible = m_form->isVisible();
        shownAt = m_form->pos();
        shownSize = m_form->size();
    });
    QVERIFY(visible);
    QCOMPARE(shownAt, QPoint(247, 125));
    QCOMPARE(shownSize, QSize(416, 204));
}

void TestAbout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");   // within the parent's client area

    // The panel holds everything; pictures are stretched to their boxes.
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 8, 401, 193);
    // Relative to Panel1, not to the window: with the panel at (8, 8), this picture starts at (16,
    // 16) in the window.
    QTest::newRow("Image1") << "Image1" << QRect(8, 8, 49, 153);
    QTest::newRow("Image2") << "Image2" << QRect(184, 32, 65, 57);
}

void TestAbout::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);

    auto* control = m_form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->parentWidget(), name == "Panel1" ? static_cast<QWidget*>(m_form.get())
                                                       : m_form->findChild<QWidget*>("Panel1"));
}

void TestAbout::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QColor>("colour");   // invalid: the window's text colour

    // A default-constructed QColor is invalid, which labels() takes as the sign to compare with
    // the form's own palette.
    const QColor windowText;
    const QColor blue(0, 0, 255);
    const QColor maroon(128, 0, 0);
    QTest::newRow("title") << "Label1" << "Program TARVIK v1.0 by" << QPoint(80, 8)
                           << "DigitMed" << 12 << true << false << windowText;
    QTest::newRow("photo caption") << "Label3" << "fot:" << QPoint(160, 32)
                                   << "MS Sans Serif" << 8 << false << false << windowText;
    QTest::newRow("author") << "Label2" << QString::fromUtf8("Zespół Tarvik") << QPoint(152, 96)
                            << "DigitSmall" << 8 << true << false << windowText;
    QTest::newRow("e-mail caption") << "Label5" << "E-mail:" << QPoint(176, 128)
                                    << "DigitSmall" << 8 << true << true << windowText;
    QTest::newRow("e-mail") << "Label4" << "tarvik@example.org" << QPoint(240, 128)
                            << "DigitSmall" << 8 << true << false << blue;
    QTest::newRow("messenger caption") << "Label6" << "Gadu-Gadu:" << QPoint(152, 144)
                                       << "DigitSmall" << 8 << true << true << windowText;
    QTest::newRow("messenger number") << "Label7" << "0000000" << QPoint(240, 144)
                                      << "DigitSmall" << 8 << true << false << blue;
    QTest::newRow("notice") << "Label8" << "Program darmowy" << QPoint(168, 168)
                            << "MS Sans Serif" << 11 << false << false << maroon;
}

void TestAbout::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QPoint, place);
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QColor, colour);

    auto* label = m_form->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->parentWidget(), m_form->findChild<QWidget*>("Panel1"));

    // Sized to its text from its place, and all of it inside the panel.
    QCOMPARE(label->pos(), place);
    // A text or font change that is not followed by a new size shows up here, as sizeHint() is
    // worked out from the current text and font.
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(label->fontMetrics().horizontalAdvance(text) <= label->width());
    QVERIFY(label->parentWidget()->contentsRect().contains(label->geometry()));

    const QFont font = label->font();
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSize(), points);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);

    const QColor expected = colour.isValid() ? colour : m_form->palette().color(QPalette::WindowText);
    // Both groups are checked because a widget draws with the Inactive colours when its window is
    // not the active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        QCOMPARE(label->palette().color(group, QPalette::WindowText), expected);
}

void TestAbout::pictures()
{
    auto* resistors = m_form->findChild<QLabel*>("Image1");
    auto* photo = m_form->findChild<QLabel*>("Image2");
    QVERIFY(resistors && photo);
    QVERIFY(resistors->hasScaledContents());
    QVERIFY(photo->hasScaledContents());

    // The pixmap keeps its own 58 by 221 pixels although the label is 49 by 153; scaled contents
    // affect only the drawing.
    const QImage upright = resistors->pixmap().toImage();
    QCOMPARE(upright.size(), QSize(58, 221));
    QVERIFY(upright.hasAlphaChannel());
    // Keyed when the program is built, from the picture as drawn.
    const QImage original(QStringLiteral(TARVIK_RESOURCES_DIR "/about-resistors.png"));
    QCOMPARE(original.size(), QSize(58, 221));
    QVERIFY(!original.hasAlphaChannel());
    // Every pixel of the bottom-left pixel's colour is see-through, the rest not.
    const QRgb key = original.pixel(0, original.height() - 1);
    int seeThrough = 0;
    for (int y = 0; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            const bool isKey = original.pixel(x, y) == key;
            // Holds both ways: a key pixel must have alpha 0 and another pixel must not. Partial
            // transparency counts as not see-through.
            QCOMPARE(qAlpha(upright.pixel(x, y)) == 0, isKey);
            seeThrough += isKey;
        }
    }
    // Mostly background, but with something on it.
    QVERIFY(seeThrough > original.width() * original.height() / 2);
    // Of 58 * 221 = 12818 pixels, the two bounds admit 6410 to 11535 see-through ones.
    QVERIFY(seeThrough < original.width() * original.height() * 9 / 10);

    const QImage small = photo->pixmap().toImage();
    QCOMPARE(small.size(), QSize(48, 48));
    QVERIFY(!small.hasAlphaChannel());
}

void TestAbout::nothingTakesTheFocus()
{
    // The search goes down through all levels, so the panel's children are included, but not the
    // form itself.
    const auto widgets = m_form->findChildren<QWidget*>();
    QVERIFY(!widgets.isEmpty());
    for (QWidget* widget : widgets)
        QVERIFY2(widget->focusPolicy() == Qt::NoFocus, qPrintable(widget->objectName()));

    QWidget* focused = m_form.get();
    showModally(*m_form, [&] { focused = QApplication::focusWidget(); });
    // No focus at all is accepted too, since focusWidget() is null when no widget of the
    // application has it.
    QVERIFY(!focused || focused == m_form.get());
}

void TestAbout::keysDoNotCloseIt_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // QDialog by default rejects on Esc and clicks a default button on Enter, so these keys would
    // close an ordinary dialog.
    QTest::newRow("Esc") << Qt::Key_Escape << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << Qt::Key_Return << Qt::KeyboardModifiers();
    // Qt marks the keypad's Enter with KeypadModifier, so the row sends it as a real keypad would.
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers();
}

void TestAbout::keysDoNotCloseIt()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    bool openAfterKey = false;
    showModally(*m_form, [&] {
        pressKey(*m_form, key, modifiers);
        pressKey(*m_form, key, modifiers);
        // Lets anything the key presses have queued take effect before visibility is read;
        // otherwise a delayed close would be missed.
        QCoreApplication::processEvents();
        openAfterKey = m_form->isVisible();
    });
    QVERIFY(openAfterKey);
}

void TestAbout::closingHidesIt()
{
    // Turns null if closing deletes the form, as WA_DeleteOnClose would. That must not happen,
    // because m_form owns the form and would delete it a second time.
    QPointer<TForm2> form(m_form.get());
    showModally(*m_form, [] {});
    QVERIFY(form);
    QVERIFY(!form->isVisible());

    // And it can be shown again any number of times.
    for (int round = 0; round < 2; ++round) {
        bool shown = false;
        showModally(*m_form, [&] { shown = m_form->isVisible(); });
        QVERIFY(shown);
        QVERIFY(!m_form->isVisible());
    }
}

void TestAbout::keepsItsPlaceWhenMoved()
{
    const QPoint movedTo(310, 260);
    QPoint whereMoved;
    showModally(*m_form, [&] {
        m_form->move(movedTo);
        // Gives the window system's answer to the move a chance to arrive, so that the recorded
        // place is the one the window ended up at.
        QCoreApplication::processEvents();
        whereMoved = m_form->pos();
    });
    QCOMPARE(whereMoved, movedTo);

    QPoint reopenedAt;
    QSize reopenedSize;
    // The same object is shown a second time; a form that placed itself anew at every show would
    // be back at (247, 125).
    showModally(*m_form, [&] {
        reopenedAt = m_form->pos();
        reopenedSize = m_form->size();
    });
    QCOMPARE(reopenedAt, movedTo);
    QCOMPARE(reopenedSize, QSize(416, 204));
}

void TestAbout::cannotBeResized()
{
    // Equal minimum and maximum sizes are what fix the size, for the window frame as well as for
    // code.
    QCOMPARE(m_form->minimumSize(), QSize(416, 204));
    QCOMPARE(m_form->maximumSize(), QSize(416, 204));

    QSize afterLarger;
    QSize afterSmaller;
    showModally(*m_form, [&] {
        // resize() is clamped to these limits, so 640 by 480 tests the maximum and 100 by 50 the
        // minimum.
        m_form->resize(640, 480);
        QCoreApplication::processEvents();
        afterLarger = m_form->size();
        m_form->resize(100, 50);
        QCoreApplication::processEvents();
        afterSmaller = m_form->size();
    });
    QCOMPARE(afterLarger, QSize(416, 204));
    QCOMPARE(afterSmaller, QSize(416, 204));
}

// Makes a QApplication before the tests run, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
