// The main window as a person uses it: start-up state, layout, the menu and
// its keys, evaluations through the selectors and "OK", and the boxes.

#include "platform/Application.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/platform/TestApplication.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("tst_main_window");   // from this program's file name

// Results are compared down to the last space. The expected resistance line has 43 spaces after
// "Opór-" in the three and four band cases, but 44 in the six band one.
const QString kR43 = QStringLiteral("Opór-") + QString(43, QLatin1Char(' '));
const QString kR44 = QStringLiteral("Opór-") + QString(44, QLatin1Char(' '));
// With bands 4 to 6 on "Brak" the tolerance is a fixed 20%, so it is already part of this
// constant. kT below ends before the value, and the data row adds its own.
const QString kT3 = QStringLiteral("Tolerancja-") + QString(34, QLatin1Char(' ')) + QStringLiteral("+/- 20%");
const QString kT = QStringLiteral("Tolerancja-") + QString(35, QLatin1Char(' '));
const QString kK = QStringLiteral("Współczynnik temperaturowy-") + QString(5, QLatin1Char(' '));

} // namespace

// Drives the real main window with keys and clicks, then reads the result back from its controls.
// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so a test starts with a new window, empty results and English number settings. Controls are
// found by object name: renaming one in the form breaks the tests here, not the build. Boxes are
// observed through a BoxWatcher, created before the action that may open one.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void stateRightAfterStart();
    void layout_data();
    void layout();
    void windowFrame();
    void menu();
    void okAtOnceAsksForAllBands();
    void evaluations_data();
    void evaluations();
    void choiceFromTheOpenList();
    void completionInASelector();
    void startTextReplacedAfterClickOrClosedList();
    void shortcutsWinOverTextFields_data();
    void shortcutsWinOverTextFields();
    void enterAndEscape();
    void tabOrder();
    void typedTextReplacedByNextOk();
    void fixedSizeWhereItFits();
    void maximisedByTheWindowManagerComesBack();
    void closingFromTheMenuEndsAtOnce();
    void qtTextsArePolish();

private:
    // Looks the control up by type and object name together. A miss ends the whole run through
    // qFatal(), so callers use the result without a null check.
    template <typename T>
    T* control(const char* name)
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Bands count from 1, as in the object names. The temporary Latin-1 string lives until the
    // full expression ends, so its pointer stays valid throughout the lookup.
    QComboBox* selector(int band) { return control<QComboBox>(QStringLiteral("ComboBox%1").arg(band).toLatin1()); }
    QPlainTextEdit* memo() { return control<QPlainTextEdit>("Memo1"); }
    QPushButton* ok() { return control<QPushButton>("Button1"); }
    QAction* action(const char* name) { return control<QAction>(name); }
    // The cast is unchecked: it relies on main() having created a TestApplication as the
    // application object.
    TestApplication* app() { return static_cast<TestApplication*>(qApp); }

    // Types a beginning into each selector in turn, moving on with Tab as a
    // person would: each field's text is selected when the focus arrives.
    void chooseByTyping(const QStringList& beginnings);

    std::unique_ptr<ProgramWindows> m_windows;
    // A plain pointer obtained from m_windows and valid only between init() and cleanup(). It is
    // not to be deleted here.
    TForm1* m_form = nullptr;
};

void TestMainWindow::init()
{
    // The application object outlives the single tests, so a Polish setting left by an
    // evaluations() row is replaced here. sendEvent() delivers at once, which puts the setting in
    // place before the windows are built.
    app()->regional = QLocale(QLocale::English, QLocale::UnitedStates);
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);

    // Whatever start-up may report (a tune that cannot be played here) is
    // noted and dismissed; these tests are about the window.
    m_windows = std::make_unique<ProgramWindows>();
    m_form = m_windows->main();
    m_form->show();
    m_form->activateWindow();
    // Typed keys and focus checks depend on the window being active, so no test body starts before
    // that.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void TestMainWindow::cleanup()
{
    // Cleared before the windows go, so that it never points at a destroyed form.
    m_form = nullptr;
    m_windows.reset();
}

// Needs the focus on, or on its way to, band 1, and leaves it on "OK", ready for a key press. A
// list shorter than six gives empty beginnings for the remaining bands, which then keep their
// text.
void TestMainWindow::chooseByTyping(const QStringList& beginnings)
{
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    for (int band = 1; band <= 6; ++band) {
        QCOMPARE(QApplication::focusWidget(), selector(band));
        // Typing replaces the old text only because all of it is selected. Without the selection
        // the letters would be added to "WYBIERZ" and match no colour.
        QCOMPARE(selector(band)->lineEdit()->selectedText(), selector(band)->currentText());
        typeText(m_form, beginnings.value(band - 1));
        pressKey(m_form, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), ok());
}

void TestMainWindow::stateRightAfterStart()
{
    for (int band = 1; band <= 6; ++band) {
        QCOMPARE(selector(band)->currentText(), QStringLiteral("WYBIERZ"));
        // The start text is not an entry of the list: the field shows it while no index is chosen.
        QCOMPARE(selector(band)->currentIndex(), -1);
        // Bands 1 and 2 offer eleven entries, the others thirteen. "Brak" comes last in both
        // kinds, so its index is 10 in the short lists and 12 in the long ones.
        QCOMPARE(selector(band)->count(), band <= 2 ? 11 : 13);
    }
    QCOMPARE(selector(1)->itemText(0), QStringLiteral("Czarny"));
    QCOMPARE(selector(1)->itemText(10), QStringLiteral("Brak"));
    QCOMPARE(selector(3)->itemText(11), QStringLiteral("Złoty"));
    QCOMPARE(selector(6)->itemText(12), QStringLiteral("Brak"));
    QCOMPARE(memo()->toPlainText(), QString());
    QVERIFY(control<QCheckBox>("CheckBox1")->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Tarvik v1.0"));
    // The application's title differs from the window's caption. It is the one the message boxes
    // carry.
    QCOMPARE(applicationTitle(), kTitle);
}

// One row per control. Places are relative to the named parent, so Memo1 at (8, 32) is measured
// from Panel1's corner, not from the window's. A rectangle of size 0 x 0 tells layout() to compare
// the position alone.
void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    const QString window = QStringLiteral("ClientContents");
    QTest::newRow("Panel_1pasek") << "Panel_1pasek" << window << QRect(0, 8, 201, 217) << "";
    // The bands stand 32 pixels apart, and a band's label and selector share the same top.
    const int tops[] = {16, 48, 80, 112, 144, 176};
    for (int band = 1; band <= 6; ++band) {
        const QString label = QStringLiteral("Label%1").arg(band);
        const QString combo = QStringLiteral("ComboBox%1").arg(band);
        // Labels size themselves to their captions: only the place is fixed.
        QTest::newRow(qPrintable(label)) << label << "Panel_1pasek" << QRect(8, tops[band - 1], 0, 0)
                                         << QStringLiteral("%1 pasek").arg(band);
        QTest::newRow(qPrintable(combo)) << combo << "Panel_1pasek" << QRect(88, tops[band - 1], 97, 24) << "WYBIERZ";
    }
    QTest::newRow("Button1") << "Button1" << window << QRect(208, 8, 75, 25) << "OK";
    QTest::newRow("Panel1") << "Panel1" << window << QRect(288, 8, 297, 129) << "";
    QTest::newRow("Label7") << "Label7" << "Panel1" << QRect(8, 5, 0, 0) << "Parametry opornika:";
    QTest::newRow("Memo1") << "Memo1" << "Panel1" << QRect(8, 32, 281, 89) << "";
    QTest::newRow("Image1") << "Image1" << window << QRect(304, 152, 281, 58) << "";
    QTest::newRow("CheckBox1") << "CheckBox1" << window << QRect(208, 200, 89, 17) << "Muzyka";
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const auto* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (geometry.size().isEmpty())
        QCOMPARE(widget->pos(), geometry.topLeft());
    else
        QCOMPARE(widget->geometry(), geometry);
    // Only labels, buttons and selectors have their text compared. The empty text given for the
    // panels and Memo1 is not looked at, while Image1 is a label and must really have none.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        QCOMPARE(label->text(), text);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        QCOMPARE(button->text(), text);
    else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        QCOMPARE(combo->currentText(), text);
}

void TestMainWindow::windowFrame()
{
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(m_form->pos(), QPoint(166, 107));
    const auto* area = control<QScrollArea>("ClientArea");
    // The client area must hold every control laid out in it: Image1 ends at 304 + 281 = 585
    // across and Panel_1pasek at 8 + 217 = 225 down, both inside 588 x 230.
    QCOMPARE(area->viewport()->size(), QSize(588, 230));
    QVERIFY(!m_form->windowIcon().isNull());
    QCOMPARE(m_form->windowIcon().availableSizes(), QList<QSize>{QSize(26, 32)});
    // The same picture is the application's icon.
    QCOMPARE(qApp->windowIcon().availableSizes(), QList<QSize>{QSize(26, 32)});
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    // The picture's background is see-through: its bottom-left corner.
    const QImage picture = control<QLabel>("Image1")->pixmap().toImage();
    QCOMPARE(qAlpha(picture.pixel(0, picture.height() - 1)), 0);
    // A point in the upper middle must be fully opaque. Without this check a picture that is
    // transparent all over would pass.
    QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 4)), 255);
}

void TestMainWindow::menu()
{
    const QList<QAction*> bar = m_form->menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->text(), QStringLiteral("&Program"));
    QCOMPARE(bar[1]->text(), QStringLiteral("P&omoc"));
    const QList<QAction*> program = bar[0]->menu()->actions();
    const QList<QAction*> help = bar[1]->menu()->actions();
    // Comparing the complete action lists also fixes the order and rules out extra entries,
    // separators included.
    QCOMPARE(program, QList<QAction*>{action("Zamknij1")});
    // The outer parentheses keep the macro from taking the comma between the braces as the start
    // of another argument.
    QCOMPARE(help, (QList<QAction*>{action("Help1"), action("About1")}));
    struct Item {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    for (const Item& item : {Item{"Zamknij1", "&Zamknij", "Ctrl+Z"}, Item{"Help1", "&Help", "Ctrl+H"},
                             Item{"About1", "&About...", "Ctrl+A"}}) {
        QCOMPARE(action(item.name)->text(), QString::fromLatin1(item.text));
        QCOMPARE(action(item.name)->shortcut().toString(QKeySequence::NativeText), QString::fromLatin1(item.shortcut));
    }
}

void TestMainWindow::okAtOnceAsksForAllBands()
{
    // The watcher must be there before the click: it records the box and dismisses it, and the
    // checks below read that record.
    BoxWatcher watcher;
    clickOn(ok());
    QCOMPARE(watcher.boxes.size(), 1);
    const SeenBox box = watcher.boxes.first();
    QCOMPARE(box.text, QStringLiteral("Musisz wybrać wszystkie paski"));
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(memo()->toPlainText(), QString());
}

// A beginning selects the first entry that starts with it, so its length matters. "cz" would stop
// at "Czarny", hence "cze" for red. "br" finds "Brązowy", while "bra" can only be "Brak".
void TestMainWindow::evaluations_data()
{
    QTest::addColumn<QStringList>("beginnings");
    QTest::addColumn<bool>("polish");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("results");

    // Digits 1 and 0 make 10, and red multiplies by 100: 1000 ohm. "Brak" in band 4 gives the 20%
    // tolerance.
    QTest::newRow("three bands: brown, black, red")
        << QStringList{"br", "cza", "cze", "bra", "bra", "bra"} << false << QStringList{}
        << kR43 + "1000 ohm\n" + kT3 + "\n";
    // 47 x 100 = 4700, with gold as the 5% tolerance band. The two spaces before "ohm" are part of
    // the expected text, while the three band rows have one.
    QTest::newRow("four bands: yellow, violet, red, gold")
        << QStringList{"ż", "f", "cze", "zł", "bra", "bra"} << false << QStringList{}
        << kR43 + "4700  ohm\n" + kT + "+/- 5%\n";
    // Six different colours, so that a band read from the wrong selector shows.
    QTest::newRow("six bands: green, blue, red, silver, violet, grey")
        << QStringList{"zi", "n", "cze", "sr", "f", "sz"} << false << QStringList{}
        << kR44 + "5.62  ohm\n" + kT + "+/- 0.1%\n" + kK + "+/- 1% ppm/K\n";
    // Grey has no multiplier, so the resistance line ends after its spaces. The evaluation still
    // goes on to the tolerance, here 5% for gold.
    QTest::newRow("grey multiplier: its box, then the lines, no resistance")
        << QStringList{"cze", "cze", "sz", "zł", "bra", "bra"} << false << QStringList{"Zły kolor paska 3"}
        << kR43 + "\n" + kT + "+/- 5%\n";
    // 47 x 0.1 (gold) = 4.7, written with a comma under the Polish setting.
    QTest::newRow("comma separator: yellow, violet, gold")
        << QStringList{"ż", "f", "zł", "bra", "bra", "bra"} << true << QStringList{}
        << kR43 + "4,7 ohm\n" + kT3 + "\n";
    // Band 5 is the empty one. The request to choose all bands is the only outcome, and the result
    // view stays empty.
    QTest::newRow("a band left unchosen")
        << QStringList{"br", "cza", "cze", "bra", "", "bra"} << false
        << QStringList{"Musisz wybrać wszystkie paski"} << QString();
}

void TestMainWindow::evaluations()
{
    QFETCH(QStringList, beginnings);
    QFETCH(bool, polish);
    QFETCH(QStringList, boxes);
    QFETCH(QString, results);

    // init() has already built the window under the English setting, so this also checks that an
    // open window follows a change. Nothing has to be undone, as the next init() sets English
    // again.
    if (polish) {
        app()->regional = QLocale(QLocale::Polish, QLocale::Poland);
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &change);
    }
    // A band left empty keeps "WYBIERZ": typing nothing leaves it unchosen.
    chooseByTyping(beginnings);

    QStringList viewWhileBoxOpen;
    // The result view is read while the box is still open. Once the key press has returned, the
    // lines are already there and the order of box and lines could no longer be told.
    BoxWatcher watcher(Dismiss::Enter, [&](QMessageBox*) { viewWhileBoxOpen.append(memo()->toPlainText()); });
    pressKey(ok(), Qt::Key_Return);
    QStringList shown;
    for (const SeenBox& box : watcher.boxes) {
        shown.append(box.text);
        QCOMPARE(box.title, kTitle);
    }
    // Comparing the whole list checks the number and the order of the boxes as well as their
    // texts.
    QCOMPARE(shown, boxes);
    // A wrong colour is reported as its lookup happens, before any line.
    for (const QString& view : viewWhileBoxOpen) {
        // value(0) gives an empty string when no box is expected, so rows without one pass through
        // here too.
        if (boxes.value(0).startsWith(QStringLiteral("Zły")))
            QCOMPARE(view, QString());
    }
    QCOMPARE(memo()->toPlainText(), results);
    // The choices stay for the next press.
    QCOMPARE(selector(1)->currentIndex() >= 0, true);
}

void TestMainWindow::choiceFromTheOpenList()
{
    // Bands 1 to 3 from the open lists with the mouse, the rest "Brak" typed.
    const int choices[] = {2, 2, 1};   // red, red, brown
    for (int band = 1; band <= 3; ++band) {
        QComboBox* combo = selector(band);
        combo->setFocus(Qt::TabFocusReason);
        pressKey(combo, Qt::Key_Down, Qt::AltModifier);   // opens the list
        QAbstractItemView* list = combo->view();
        // The row's rectangle is asked for only once the list is showing, so that the click lands
        // on a row that is laid out.
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(combo->model()->index(choices[band - 1], 0)).center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(combo->currentIndex(), choices[band - 1]);
    }
    for (int band = 4; band <= 6; ++band) {
        // Focus given as if by Tab selects the field's text, so that "bra" replaces "WYBIERZ"
        // instead of following it.
        selector(band)->setFocus(Qt::TabFocusReason);
        typeText(m_form, QStringLiteral("bra"));
        QCOMPARE(selector(band)->currentIndex(), 12);
    }
    BoxWatcher watcher;
    clickOn(ok());
    QCOMPARE(watcher.boxes.size(), 0);
    QCOMPARE(memo()->toPlainText(), kR43 + "220 ohm\n" + kT3 + "\n");
}

// Completion follows each letter: "cz" already chooses "Czarny", and a further "e" replaces the
// completed rest and moves the choice on to "Czerwony".
void TestMainWindow::completionInASelector()
{
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    pressKey(m_form, Qt::Key_Tab);   // into ComboBox2, its text selected
    QCOMPARE(selector(2)->lineEdit()->selectedText(), QStringLiteral("WYBIERZ"));
    typeText(m_form, QStringLiteral("c"));
    typeText(m_form, QStringLiteral("z"));
    QCOMPARE(selector(2)->currentIndex(), 0);
    QCOMPARE(selector(2)->currentText(), QStringLiteral("Czarny"));
    typeText(m_form, QStringLiteral("e"));
    QCOMPARE(selector(2)->currentIndex(), 2);
    QCOMPARE(selector(2)->currentText(), QStringLiteral("Czerwony"));

    // After the unselected start text nothing matches.
    pressKey(m_form, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), selector(3));
    // End drops the selection and puts the cursor behind the start text, so the letters that
    // follow are appended.
    pressKey(m_form, Qt::Key_End);
    QVERIFY(!selector(3)->lineEdit()->hasSelectedText());
    typeText(m_form, QStringLiteral("cz"));
    QCOMPARE(selector(3)->currentIndex(), -1);
    QCOMPARE(selector(3)->currentText(), QStringLiteral("WYBIERZcz"));
}

void TestMainWindow::startTextReplacedAfterClickOrClosedList()
{
    // A click into band 1's field, inside the start text.
    QLineEdit* field = selector(1)->lineEdit();
    // The focus goes elsewhere first, so that the click is what brings it into the field.
    memo()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), memo());
    // The point lies about three letters into "WYBIERZ". A cursor merely placed there would split
    // the word. The colour found below shows that the typed letters replaced all of it.
    clickOn(field, QPoint(4 + field->fontMetrics().horizontalAdvance(QStringLiteral("WYB")), field->height() / 2));
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    typeText(m_form, QStringLiteral("cz"));
    QCOMPARE(selector(1)->currentIndex(), 0);
    QCOMPARE(selector(1)->currentText(), QStringLiteral("Czarny"));

    // Band 2's list opened and closed again.
    pressKey(m_form, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), selector(2));
    pressKey(m_form, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(selector(2)->view()->isVisible());
    // The key goes to the open list, which has the keyboard while it is showing, and not to the
    // window.
    pressKey(selector(2)->view(), Qt::Key_Escape);
    QTRY_VERIFY(!selector(2)->view()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), selector(2));
    typeText(m_form, QStringLiteral("zi"));
    QCOMPARE(selector(2)->currentIndex(), 5);
    QCOMPARE(selector(2)->currentText(), QStringLiteral("Zielony"));

    // A chosen colour is text to edit: a click puts the cursor in it.
    clickOn(field, QPoint(4 + field->fontMetrics().horizontalAdvance(QStringLiteral("Cz")), field->height() / 2));
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    QVERIFY(!field->hasSelectedText());
    QCOMPARE(field->cursorPosition(), 2);
}

// Two fields times three keys. Text fields normally use Ctrl+Z for undo and Ctrl+A for select all,
// so the menu has to win against the field that holds the focus.
void TestMainWindow::shortcutsWinOverTextFields_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("actionName");
    for (const char* focus : {"Memo1", "ComboBox3"}) {
        QTest::addRow("Ctrl+Z in %s", focus) << focus << Qt::Key_Z << "Zamknij1";
        QTest::addRow("Ctrl+A in %s", focus) << focus << Qt::Key_A << "About1";
        QTest::addRow("Ctrl+H in %s", focus) << focus << Qt::Key_H << "Help1";
    }
}

void TestMainWindow::shortcutsWinOverTextFields()
{
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(QString, actionName);

    auto* focused = m_form->findChild<QWidget*>(focus);
    focused->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    // Gives the field something to undo: if it took Ctrl+Z itself, the text compared below would
    // change.
    typeText(m_form, QStringLiteral("xy"));
    const QString typed = focus == QLatin1String("Memo1") ? memo()->toPlainText() : selector(3)->currentText();

    QSignalSpy triggered(action(actionName.toLatin1()), &QAction::triggered);
    BoxWatcher watcher;   // whatever the command opens is closed again
    pressKey(m_form, key, Qt::ControlModifier);
    // Exactly one: the command must neither be lost to the field nor run twice.
    QCOMPARE(triggered.size(), 1);
    if (actionName == QLatin1String("Zamknij1")) {
        QTRY_VERIFY(!m_form->isVisible());
        QCOMPARE(watcher.boxes.size(), 0);   // no question
        // The window is closed by now, so the checks on the fields apply only to the other two
        // commands.
        return;
    }
    QVERIFY(m_form->isVisible());
    // The field did not undo or select all.
    if (focus == QLatin1String("Memo1")) {
        QCOMPARE(memo()->toPlainText(), typed);
        QVERIFY(!memo()->textCursor().hasSelection());
    } else {
        QCOMPARE(selector(3)->currentText(), typed);
    }
}

// There is no default button: Return, Enter and Escape do nothing from a selector, and "OK"
// answers Return only while it has the focus itself.
void TestMainWindow::enterAndEscape()
{
    QSignalSpy clicked(ok(), &QPushButton::clicked);
    BoxWatcher watcher;
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    pressKey(m_form, Qt::Key_Return);
    pressKey(m_form, Qt::Key_Enter);
    pressKey(m_form, Qt::Key_Escape);
    memo()->setFocus(Qt::TabFocusReason);
    // Only Escape is tried in the result view, since Return is ordinary typing there and starts a
    // new line.
    pressKey(m_form, Qt::Key_Escape);
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(watcher.boxes.size(), 0);
    QVERIFY(m_form->isVisible());

    ok()->setFocus(Qt::TabFocusReason);
    pressKey(m_form, Qt::Key_Return);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.first().text, QStringLiteral("Musisz wybrać wszystkie paski"));
    // After the box the focus is back on "OK".
    QTRY_COMPARE(QApplication::focusWidget(), ok());
}

void TestMainWindow::tabOrder()
{
    QTRY_COMPARE(QApplication::focusWidget(), selector(1));
    QStringList order;
    // There are nine stops, so the ninth Tab is back on ComboBox1 and the tenth shows that the
    // round begins again.
    for (int i = 0; i < 10; ++i) {
        pressKey(m_form, Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5", "ComboBox6", "Button1", "Memo1",
                                 "CheckBox1", "ComboBox1", "ComboBox2"}));
    // Tab in the result view moved on instead of typing a tab.
    QVERIFY(!memo()->toPlainText().contains(QLatin1Char('\t')));
    pressKey(m_form, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), selector(1));
}

void TestMainWindow::typedTextReplacedByNextOk()
{
    memo()->setFocus(Qt::TabFocusReason);
    typeText(m_form, QStringLiteral("ab"));
    pressKey(m_form, Qt::Key_Return);
    typeText(m_form, QStringLiteral("cd"));
    // The result view can be edited, and Return breaks the line in it. This text must be gone
    // after the next evaluation.
    QCOMPARE(memo()->toPlainText(), QStringLiteral("ab\ncd"));
    QVERIFY(memo()->wordWrapMode() != QTextOption::NoWrap);
    QCOMPARE(memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!memo()->isReadOnly());

    // chooseByTyping() expects to begin at band 1, and the focus is still in the result view.
    selector(1)->setFocus(Qt::TabFocusReason);
    chooseByTyping({"br", "cza", "cze", "bra", "bra", "bra"});
    BoxWatcher watcher;
    pressKey(m_form, Qt::Key_Space);   // "OK" has the focus
    // An exact comparison, so it fails if any of the typed "ab" or "cd" is left before or after
    // the new lines.
    QCOMPARE(memo()->toPlainText(), kR43 + "1000 ohm\n" + kT3 + "\n");
}

void TestMainWindow::fixedSizeWhereItFits()
{
    // The screen (800 x 600) has room for it: its size is fixed, so that
    // window managers offer no maximise, and nothing scrolls.
    QCOMPARE(m_form->minimumSize(), m_form->size());
    QCOMPARE(m_form->maximumSize(), m_form->size());
    const QSize laidOut = m_form->size();
    // With the minimum and the maximum both equal to the laid out size, the request for 300 x 150
    // is held to that size.
    m_form->resize(300, 150);
    QCOMPARE(m_form->size(), laidOut);
    auto* area = control<QScrollArea>("ClientArea");
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QCOMPARE(area->viewport()->size(), QSize(588, 230));
}

void TestMainWindow::maximisedByTheWindowManagerComesBack()
{
    // As a window manager that ignores the frame hints would do it.
    m_form->setWindowState(Qt::WindowMaximized);
    // The return to normal may come only after further events, hence the repeated check.
    QTRY_VERIFY(!(m_form->windowState() & Qt::WindowMaximized));
    QVERIFY(m_form->isVisible());
    m_form->setWindowState(Qt::WindowMinimized);
    // There is no change to wait for here. The short pause gives a wrong restoring time to happen
    // before the state is read.
    QTest::qWait(20);
    QVERIFY(m_form->windowState() & Qt::WindowMinimized);   // minimising stays allowed
}

void TestMainWindow::closingFromTheMenuEndsAtOnce()
{
    // Run the program's own message loop: "Program" > "Zamknij" must end it.
    BoxWatcher watcher;
    bool menuOpened = false;
    bool timedOut = false;
    // Queued now but run only inside exec() below, which does not return until the program ends.
    // The key presses therefore have to come from timers.
    QTimer::singleShot(0, m_form, [&] {
        pressKey(m_form, Qt::Key_P, Qt::AltModifier);
        // A second, slightly later timer leaves the menu time to open. The letter is then sent to
        // the popup itself.
        QTimer::singleShot(20, m_form, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            menuOpened = menu != nullptr;
            if (menu)
                pressKey(menu, Qt::Key_Z);
        });
    });
    // Ends the loop if the menu command does not, with code 1 so that the exec() check fails
    // instead of the run hanging. The lambda refers to local variables. With the form as its
    // context, the timer is dropped once the form is destroyed.
    QTimer::singleShot(5000, m_form, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(menuOpened);
    QVERIFY(!timedOut);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(watcher.boxes.size(), 0);   // no question
}

void TestMainWindow::qtTextsArePolish()
{
    // The result view's own menu, as a right click opens it.
    std::unique_ptr<QMenu> menu(control<QPlainTextEdit>("Memo1")->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0));
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Cofnij"), QStringLiteral("Przywróć"), QStringLiteral("Wytnij"),
                                 QStringLiteral("Skopiuj"), QStringLiteral("Wklej"), QStringLiteral("Usuń"),
                                 QStringLiteral("Zaznacz wszystko")}));

    // A standard button.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Anuluj"));

    // The numbers still follow the regional settings (here English ones).
    QCOMPARE(regionalDecimalPoint(), QStringLiteral("."));
}

// Written out instead of using QTEST_MAIN, because the tests need a TestApplication: app() casts
// to it. The number of failed tests becomes the exit code.
int main(int argc, char* argv[])
{
    // Qt's texts are Polish whatever the system's language.
    qputenv("LANGUAGE", "en");
    qputenv("LC_ALL", "en_US.UTF-8");
    TestApplication application(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
