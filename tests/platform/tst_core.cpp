// The platform layer's core: the application object (title, decimal
// separator, errors escaping handlers), the two boxes, the selector and the
// priority of menu shortcuts.

#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Handlers.h"
#include "platform/MenuShortcuts.h"
#include "platform/MessageBoxes.h"
#include "tests/platform/BoxWatcher.h"
#include "platform/Selector.h"
#include "tests/platform/TestApplication.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// A window with handlers bound the way the program binds its own.
class HandlerWindow : public QWidget {
public:
    // The button and the Ctrl+G action both run ButtonClick through connectHandler, so a test can
    // reach the same handler by mouse or by key. A key press leaves the focus where it is, which
    // the focus tests depend on.
    HandlerWindow()
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("Go"), this);
        layout->addWidget(field);
        layout->addWidget(button);
        action = new QAction(this);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
        // There is no menu to hold the action, so it is added to the window itself: a QAction's
        // shortcut works only once the action belongs to a widget.
        addAction(action);
        connectHandler(button, &QPushButton::clicked, this, &HandlerWindow::ButtonClick);
        connectHandler(action, &QAction::triggered, this, &HandlerWindow::ButtonClick);
    }

    // The two counters stand on either side of the throwing call. After an exception started is
    // one ahead of finished, which shows that the handler was entered and that its remainder was
    // skipped.
    void ButtonClick()
    {
        ++started;
        // An empty std::function throws std::bad_function_call when called, so the test for it is
        // what lets a handler without a thrower run to its end.
        if (thrower)
            thrower();
        ++finished;
    }

    std::function<void()> thrower;
    int started = 0;
    int finished = 0;
    // The three pointers own nothing: the window is the Qt parent of each object and deletes them
    // with itself.
    QLineEdit* field;
    QPushButton* button;
    QAction* action;
};

// Throws from inside Qt's own delivery of an event, where no handler edge
// catches: only the application object's notify does.
class ThrowingObject : public QObject {
protected:
    // QEvent::User marks the one event that throws. Other events go on to QObject, so that the
    // object otherwise lives and dies as usual.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw Exception("Zdarzenie bez obsługi");
        return QObject::event(event);
    }
};

// The order matters, since the tests name items by index (0 is Czarny, 12 is Brak) and the first
// match in list order counts. "b" has to find Brązowy at 1 before Biały at 9, so moving or
// inserting an item changes the expected indexes in the tables below.
const QStringList kColours = {
    QStringLiteral("Czarny"), QStringLiteral("Brązowy"), QStringLiteral("Czerwony"),
    QStringLiteral("Pomarańczowy"), QStringLiteral("Żółty"), QStringLiteral("Zielony"),
    QStringLiteral("Niebieski"), QStringLiteral("Fioletowy"), QStringLiteral("Szary"),
    QStringLiteral("Biały"), QStringLiteral("Srebrny"), QStringLiteral("Złoty"), QStringLiteral("Brak"),
};

// Waits until the window is active, because focusWidget() gives null while no window of the
// program is active and the focus comparisons would then fail. QVERIFY returns from this function
// alone: the failure is recorded, but the calling test runs on.
void showAndActivate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A colour selector as the program makes it, alone in a window or with a
// plain field before or after it to move the focus from or to; shown and
// active.
struct SelectorWindow {
    enum Beside { Alone, FieldBefore, FieldAfter };

    // Tab moves in the order in which the children were created, not by their place in the layout.
    // The plain field is therefore created before the selector or after it, to match the side it
    // stands on.
    explicit SelectorWindow(Beside beside = Alone)
    {
        auto* layout = new QVBoxLayout(&window);
        if (beside == FieldBefore)
            layout->addWidget(other = new QLineEdit(&window));
        layout->addWidget(selector = new QComboBox(&window));
        if (beside == FieldAfter)
            layout->addWidget(other = new QLineEdit(&window));
        makeSelector(selector, kColours, QStringLiteral("WYBIERZ"));
        showAndActivate(&window);
    }

    // A value member, so the selector and the plain field, its children, go when the struct does.
    // The pointers below must not be used after that.
    QWidget window;
    QComboBox* selector = nullptr;
    QLineEdit* other = nullptr; // the plain field, where there is one
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, and runs a function once for
// each row that its _data namesake adds. The tests build their own windows and watchers on the
// stack; what they share is the application object, so a test that changes it has to put it back.
class TestPlatformCore : public QObject {
    Q_OBJECT
private slots:
    void titleFromFileName_data();
    void titleFromFileName();
    void titleOfThisProgram();

    void decimalPointFollowsLocaleChange();

    void fullStopRule_data();
    void fullStopRule();
    void errorEscapingHandlerGoesToErrorBox_data();
    void errorEscapingHandlerGoesToErrorBox();
    void silentErrorShowsNothing();
    void errorFromEventDeliveryCaughtByApplication();
    void errorBeforeAnyWindowIsShown();
    void errorBoxGivesBackActivationAndFocus();

    void messageBox_data();
    void messageBox();
    void messageBoxWrapsLongText();
    void messageBoxIsModal();

    void selectorStartsWithNoChoice();
    void selectorCompletion_data();
    void selectorCompletion();
    void selectorStartTextTakesTheFirstLetter_data();
    void selectorStartTextTakesTheFirstLetter();
    void selectorChoiceFromListAndEdits();
    void selectorListTypeAhead_data();
    void selectorListTypeAhead();
    void selectorEnterAddsNothing();
    void selectorShowsBeginningAfterFocusLeaves_data();
    void selectorShowsBeginningAfterFocusLeaves();

    void menuShortcutsWinOverTextFields_data();
    void menuShortcutsWinOverTextFields();
    void keysLeftToTheField_data();
    void keysLeftToTheField();

private:
    // The cast holds because main creates a TestApplication. Under a plain QApplication it would
    // give access to a regional member that does not exist.
    TestApplication* app() { return static_cast<TestApplication*>(qApp); }
};

void TestPlatformCore::titleFromFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("folder dropped, cut at first full stop, rest lower case")
        << "/opt/programs/ABC.DEF.EXE" << "Abc";
    QTest::newRow("no folder") << "ABC.DEF.EXE" << "Abc";
    QTest::newRow("first character stays as it is") << "/usr/bin/tARVIK" << "tarvik";
    // This row fixes the order of the steps: cut at the first full stop before the folder is
    // dropped, the path would leave "/home/u/my" and the title would be "my".
    QTest::newRow("full stop in a folder does not count") << "/home/u/my.apps/TarVIK" << "Tarvik";
    QTest::newRow("no full stop") << "/usr/local/bin/Tarvik" << "Tarvik";
    // Ó and Ł have to become ó and ł, so lowering the case of ASCII letters alone would not do.
    QTest::newRow("Polish letters") << "/x/ŻÓŁW.bin" << "Żółw";
    // The cut falls at position 0, so nothing is left of the name and the title is empty.
    QTest::newRow("name starting with a full stop") << "/x/.hidden" << "";
    QTest::newRow("empty") << "" << "";
}

void TestPlatformCore::titleFromFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleFromFileName(path), title);
}

void TestPlatformCore::titleOfThisProgram()
{
    // This program's file is tst_core: its first character stays as it is.
    QCOMPARE(app()->title(), QStringLiteral("tst_core"));
    // The free function has to agree with the application object. The box tests below expect this
    // same title, so renaming the test program means changing them too.
    QCOMPARE(applicationTitle(), QStringLiteral("tst_core"));
    // The installed desktop entry, which a compositor matches the windows
    // with, whatever the program file is called.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.example.tarvik"));
}

void TestPlatformCore::decimalPointFollowsLocaleChange()
{
    // The first value comes from TestApplication's own regional locale, US English, and not from
    // the machine's settings, so the result is the same wherever the test runs.
    QCOMPARE(regionalDecimalPoint(), QStringLiteral("."));
    app()->regional = QLocale(QLocale::Polish, QLocale::Poland);
    QCOMPARE(regionalDecimalPoint(), QStringLiteral("."));   // read at start, not on every use
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    QCOMPARE(regionalDecimalPoint(), QStringLiteral(","));
    // Puts back the locale that the other tests start from. The event has to be sent again, as the
    // assignment alone leaves the stored separator at the comma.
    app()->regional = QLocale(QLocale::English, QLocale::UnitedStates);
    QCoreApplication::sendEvent(qApp, &change);
    QCOMPARE(regionalDecimalPoint(), QStringLiteral("."));
}

// The rows draw the line at the full stop's own character code, 46. A last character above it gets
// a full stop added: "/" is 47, ":" is 58 and "?" is 63. One at or below it is left alone: "," is
// 44, ")" is 41, "!" is 33 and a space is 32. That is why "Why?" becomes "Why?." while "Stop!"
// stays as it is.
void TestPlatformCore::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "No such file" << "No such file.";
    QTest::newRow("Polish letter") << "Brak pliku muza.mid: ś" << "Brak pliku muza.mid: ś.";
    QTest::newRow("digit") << "Error 7" << "Error 7.";
    QTest::newRow("question mark") << "Why?" << "Why?.";
    QTest::newRow("colon") << "Cause:" << "Cause:.";
    QTest::newRow("slash, just above the full stop") << "a/" << "a/.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    QTest::newRow("closing parenthesis") << "Failed (x)" << "Failed (x)";
    QTest::newRow("comma") << "a," << "a,";
    QTest::newRow("space") << "a " << "a ";
    // An empty message has no last character to judge and must stay empty, not turn into a lone
    // full stop.
    QTest::newRow("empty") << "" << "";
}

void TestPlatformCore::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
}

void TestPlatformCore::errorEscapingHandlerGoesToErrorBox_data()
{
    QTest::addColumn<QString>("message");
    // Chooses the type thrown: Exception where true, std::out_of_range where false. Both have to
    // reach the same box under the same full stop rule.
    QTest::addColumn<bool>("platformError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter") << "No MCI device open" << true << "No MCI device open.";
    QTest::newRow("ends in a full stop") << "Cannot open muza.mid." << true << "Cannot open muza.mid.";
    QTest::newRow("ends in an exclamation mark") << "Stop!" << true << "Stop!";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("a standard library error") << "vector::at" << false << "vector::at.";
}

void TestPlatformCore::errorEscapingHandlerGoesToErrorBox()
{
    QFETCH(QString, message);
    QFETCH(bool, platformError);
    QFETCH(QString, shown);

    HandlerWindow window;
    window.thrower = [&] {
        if (platformError)
            throw Exception(message.toStdString());
        throw std::out_of_range(message.toStdString());
    };
    showAndActivate(&window);

    // The watcher has to exist before the click. The click is delivered synchronously and the
    // error box then blocks in its own message loop, where the watcher's timer is what finds the
    // box and closes it; without it the test would hang there.
    BoxWatcher watcher(Dismiss::Click);
    // Returns once the handler has been left and the box dismissed, so the records can be read at
    // once with no waiting.
    clickOn(window.button);
    QCOMPARE(watcher.boxes.size(), 1);
    const SeenBox box = watcher.boxes.first();
    QCOMPARE(box.title, QStringLiteral("tst_core"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons.size(), 1);
    QCOMPARE(box.text, shown);
    // The rest of the handler was skipped.
    QCOMPARE(window.started, 1);
    QCOMPARE(window.finished, 0);

    // The program carries on: the next click runs the handler again.
    window.thrower = nullptr;
    clickOn(window.button);
    QCOMPARE(window.started, 2);
    QCOMPARE(window.finished, 1);
    // Still the one box from the first click: a handler that ends normally opens none.
    QCOMPARE(watcher.boxes.size(), 1);
}

void TestPlatformCore::silentErrorShowsNothing()
{
    HandlerWindow window;
    window.thrower = [] { throw EAbort(); };
    showAndActivate(&window);
    // Were a box to open after all, the watcher would dismiss and count it, so the test would fail
    // on the count and not hang.
    BoxWatcher watcher;
    clickOn(window.button);
    // Leaves time for about ten ticks of the watcher's 5 ms timer, so that a box opened only after
    // the click had returned would be noticed too.
    QTest::qWait(50);
    QCOMPARE(watcher.boxes.size(), 0);
    QCOMPARE(window.started, 1);
    QCOMPARE(window.finished, 0);
}

void TestPlatformCore::errorFromEventDeliveryCaughtByApplication()
{
    ThrowingObject object;
    BoxWatcher watcher;
    QEvent event(QEvent::User);
    // sendEvent delivers at once through the application's notify, so the box has been opened,
    // noted and dismissed by the time it returns. The expected text has a full stop that the
    // thrown message lacks: errors caught here follow the same rule as those from handlers.
    QCoreApplication::sendEvent(&object, &event);
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.first().text, QStringLiteral("Zdarzenie bez obsługi."));
    QCOMPARE(watcher.boxes.first().icon, QMessageBox::Critical);
}

void TestPlatformCore::errorBeforeAnyWindowIsShown()
{
    // As an error escaping a window's creation handler: the box comes while
    // no window of the program is on the screen, inside the handler's run,
    // and the code after the run goes on once the box is dismissed.
    QStringList steps;
    // The callback runs while the box is open and before it is dismissed, which puts "box" in the
    // list between the handler's step and the one after the run.
    BoxWatcher watcher(Dismiss::Enter, [&steps](QMessageBox*) { steps << QStringLiteral("box"); });
    // runHandler is called directly, as there is no control to click. The exception must end
    // inside it; escaping, it would leave the test function before the last step was noted.
    runHandler([&steps] {
        steps << QStringLiteral("handler");
        throw Exception("Cannot open muza.mid");
    });
    // Reads whether a modal window is still up, so that a box which had been opened without
    // waiting for its dismissal would show in the compared list as a different last step.
    steps << (QApplication::activeModalWidget() ? QStringLiteral("after, box still open")
                                                : QStringLiteral("after the box"));
    QCOMPARE(steps, QStringList({QStringLiteral("handler"), QStringLiteral("box"), QStringLiteral("after the box")}));
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.first().text, QStringLiteral("Cannot open muza.mid."));
    // Proves that the box did not need a window of the program to stand on. Windows left visible
    // by an earlier test would break this, which is one reason for the tests to keep theirs on the
    // stack.
    QVERIFY(!watcher.boxes.first().otherWindowsVisible);
}

void TestPlatformCore::errorBoxGivesBackActivationAndFocus()
{
    HandlerWindow window;
    window.thrower = [] { throw Exception("Boom"); };
    showAndActivate(&window);
    window.field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window.field);

    bool blocked = false;
    // The handler that raised the error is still running here, so started is already 1. The count
    // is therefore compared before and after the click, not with zero.
    BoxWatcher watcher(Dismiss::Enter, [&](QMessageBox*) {
        // While the box is open the window takes no clicks.
        const int before = window.started;
        clickOn(window.button);
        blocked = window.started == before;
    });
    // The error is raised by key because a click on the button could move the focus out of the
    // field, and there would be no focus in the field to give back.
    pressKey(window.field, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(blocked);
    // The window system hands activation back in its own time after the box closes, hence the
    // retried comparison. The focus is compared after it, since it is null until a window is
    // active.
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), window.field);
}

void TestPlatformCore::messageBox_data()
{
    QTest::addColumn<Dismiss>("how");
    QTest::newRow("Enter") << Dismiss::Enter;
    QTest::newRow("Esc") << Dismiss::Escape;
    QTest::newRow("close button") << Dismiss::CloseButton;
    QTest::newRow("click on OK") << Dismiss::Click;
}

void TestPlatformCore::messageBox()
{
    // The four ways out must all end the call: if one did not close the box, showMessageBox would
    // not return and the checks below would not be reached.
    QFETCH(Dismiss, how);
    BoxWatcher watcher(how);
    showMessageBox(QStringLiteral("Musisz wybrać wszystkie paski"));
    QCOMPARE(watcher.boxes.size(), 1);
    const SeenBox box = watcher.boxes.first();
    QCOMPARE(box.title, QStringLiteral("tst_core"));
    QCOMPARE(box.text, QStringLiteral("Musisz wybrać wszystkie paski"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(box.defaultIsEscape);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // manhattanLength adds the horizontal and vertical distances, so 2 pixels off each way passes
    // and 3 and 2 fails. The few pixels allow for the rounding of centres to whole numbers and for
    // the frame, which is measured with the box.
    QVERIFY2((box.frame.center() - screenCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                            .arg(box.frame.x()).arg(box.frame.y()).arg(box.frame.width()).arg(box.frame.height())));
}

void TestPlatformCore::messageBoxWrapsLongText()
{
    QString text;
    // Sixty words of six characters make 360, or 359 once the last space is trimmed: as a single
    // line that would be far wider than half of an ordinary screen.
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("słowo ");
    BoxWatcher watcher;
    showMessageBox(text.trimmed());
    QCOMPARE(watcher.boxes.size(), 1);
    const int halfScreen = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    QVERIFY2(watcher.boxes.first().width <= halfScreen, qPrintable(QString::number(watcher.boxes.first().width)));
    // The wrapping must be a matter of display. Line breaks put into the text itself would make
    // this comparison fail.
    QCOMPARE(watcher.boxes.first().text, text.trimmed());
}

void TestPlatformCore::messageBoxIsModal()
{
    HandlerWindow window;
    showAndActivate(&window);
    window.field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window.field);
    // Starts at -1 so that the 0 expected below also proves that the callback ran. Starting at 0,
    // the test would pass even if the box had not been looked into.
    int clicksWhileOpen = -1;
    BoxWatcher watcher(Dismiss::Enter, [&](QMessageBox*) {
        const int before = window.started;
        // The mouse and the shortcut are both tried, as either could get past the box by itself.
        // The window has no thrower, so a click let through would simply be counted.
        clickOn(window.button);
        pressKey(window.field, Qt::Key_G, Qt::ControlModifier);
        clicksWhileOpen = window.started - before;
    });
    showMessageBox(QStringLiteral("Zły kolor paska 3"));
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(clicksWhileOpen, 0);
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), window.field);
}

void TestPlatformCore::selectorStartsWithNoChoice()
{
    QComboBox selector;
    makeSelector(&selector, kColours, QStringLiteral("WYBIERZ"));
    QCOMPARE(selector.currentIndex(), -1);
    // The start text is shown in the field without being an item: the index is -1 and the count
    // equals the number of colours.
    QCOMPARE(selector.currentText(), QStringLiteral("WYBIERZ"));
    QCOMPARE(selector.count(), kColours.size());
    QCOMPARE(selector.maxVisibleItems(), 8);
    QVERIFY(selector.isEditable());
}

// Where an item is completed, its text is what has been entered followed by the selected part:
// "cz" and "arny" make Czarny. The selected part is what the next letter replaces, so "cze" can
// move on from Czarny at 0 to Czerwony at 2.
void TestPlatformCore::selectorCompletion_data()
{
    QTest::addColumn<QString>("first");     // typed first, over the start text that Tab selects
    QTest::addColumn<Qt::Key>("move");      // pressed next, where not Qt::Key_unknown
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    // The columns that few rows need come last and have defaults here, though they come earlier in
    // the table. The order in the body must follow the addColumn calls above, not the parameters.
    const auto row = [](const char* name, const QString& typed, int index, const QString& text, const QString& selected,
                        const QString& first = {}, Qt::Key move = Qt::Key_unknown,
                        Qt::KeyboardModifiers held = Qt::NoModifier) {
        QTest::newRow(name) << first << move << held << typed << index << text << selected;
    };
    row("c, z: Czarny", "cz", 0, "Czarny", "arny");
    row("c, z, e: Czerwony", "cze", 2, "Czerwony", "rwony");
    row("capitals", "CZE", 2, "Czerwony", "rwony");
    row("first item that begins so", "b", 1, "Brązowy", "rązowy");
    // Brązowy stands earlier, but matches "bra" only if ą counts as a. An item that begins exactly
    // as typed comes first, so Brak at 12 wins.
    row("a later item as more is typed", "bra", 12, "Brak", "k");
    row("Polish letter", "ż", 4, "Żółty", "ółty");
    row("without Polish letters: z, o", "zo", 4, "Żółty", "łty");
    row("without Polish letters: z, l", "zl", 11, "Złoty", "oty");
    row("without Polish letters, capitals", "ZOL", 4, "Żółty", "ty");
    // After "bra" the field shows Brak with the "k" selected, and "z" replaces it. No item begins
    // with "braz" as typed, so the search without Polish letters finds Brązowy at 1.
    row("without Polish letters, past an item that begins as typed", "braz", 1, "Brązowy", "owy");
    // Żółty at 4 would come first if ż and z counted as equal from the start. The exact match,
    // Zielony at 5, is taken before it.
    row("as typed wins: z", "z", 5, "Zielony", "ielony");
    row("whole item typed", "szary", 8, "Szary", "");
    // The capital S comes from the earlier completion, which wrote the item's own spelling over
    // the typed letters. The "x" then leaves no match, and the text stays. In the next row nothing
    // was ever completed, so "x" stays small.
    row("typed past an item", "szaryx", -1, "Szaryx", "");
    row("no item begins so", "x", -1, "x", "");
    row("after the unselected start text", "cz", -1, "WYBIERZcz", "", {}, Qt::Key_End);
    // "zar" matches nothing. Home and "C" then make "Czar", and the completion adds "ny": it goes
    // by the whole text of the field, not just by the part before the cursor, which stands after
    // the C.
    row("typed at the cursor, before the text", "C", 0, "Czarny", "ny", "zar", Qt::Key_Home);
    // A key held with Alt is a command (the field's own, or none), not a
    // letter to complete; nor is what the field then takes (Qt's completer
    // would complete it).
    row("with Alt held", "c", -1, "c", "", {}, Qt::Key_unknown, Qt::AltModifier);
}

void TestPlatformCore::selectorCompletion()
{
    QFETCH(QString, first);
    QFETCH(Qt::Key, move);
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, selected);

    SelectorWindow shown(SelectorWindow::FieldBefore);
    QComboBox* selector = shown.selector;
    QLineEdit* before = shown.other;
    // Moving in with Tab selects the field's whole text.
    before->setFocus();
    pressKey(before, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), selector);
    QCOMPARE(selector->lineEdit()->selectedText(), QStringLiteral("WYBIERZ"));
    typeText(selector, first);
    if (move != Qt::Key_unknown) {
        pressKey(selector, move);
        // A selection that outlived the key would be replaced by the next letter, and the row
        // would then test the wrong case.
        QVERIFY(!selector->lineEdit()->hasSelectedText());
    }

    typeText(selector, typed, held);
    QCOMPARE(selector->currentIndex(), index);
    QCOMPARE(selector->currentText(), text);
    QCOMPARE(selector->lineEdit()->selectedText(), selected);
    // The list is as long as before: typing must not add items to it, matched or not.
    QCOMPARE(selector->count(), kColours.size());
}

// Ways for the selector to gain the focus or get it back. After each of them the whole start text
// must be selected, so that the first letter replaces it and is not added to it.
enum class Entry { ClickFromAnotherControl, ClickIntoTheFocusedField, DragInTheField, ListClosedWithEsc,
                    ListOfUnselectedTextClosed, ListOpenedByItsButtonClosed, FocusGivenByTheProgram };

void TestPlatformCore::selectorStartTextTakesTheFirstLetter_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("click into the field") << Entry::ClickFromAnotherControl << "cz" << 0 << "Czarny";
    QTest::newRow("click into the field that has the focus") << Entry::ClickIntoTheFocusedField << "cz" << 0 << "Czarny";
    QTest::newRow("drag across part of it") << Entry::DragInTheField << "ż" << 4 << "Żółty";
    QTest::newRow("Alt+Down, Esc") << Entry::ListClosedWithEsc << "zi" << 5 << "Zielony";
    QTest::newRow("End, Alt+Down, Esc") << Entry::ListOfUnselectedTextClosed << "b" << 1 << "Brązowy";
    QTest::newRow("the list's button, Esc") << Entry::ListOpenedByItsButtonClosed << "n" << 6 << "Niebieski";
    QTest::newRow("focus given by the program") << Entry::FocusGivenByTheProgram << "cz" << 0 << "Czarny";
}

void TestPlatformCore::selectorStartTextTakesTheFirstLetter()
{
    QFETCH(Entry, entry);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(QString, text);

    SelectorWindow shown(SelectorWindow::FieldBefore);
    QComboBox* selector = shown.selector;
    QLineEdit* before = shown.other;
    QLineEdit* field = selector->lineEdit();
    // Within the start text, after its third letter; and past its end.
    const QPoint inside(4 + field->fontMetrics().horizontalAdvance(QStringLiteral("WYB")), field->height() / 2);
    const QPoint end(field->width() - 2, field->height() / 2);
    // Takes the way of opening as a parameter. Esc is sent to the list because the open list is a
    // window of its own and has the keys. The last wait matters, as the field's selection is
    // checked once the focus is back.
    const auto closeList = [selector](auto open) {
        open();
        QTRY_VERIFY(selector->view()->isVisible());
        pressKey(selector->view(), Qt::Key_Escape);
        QTRY_VERIFY(!selector->view()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), selector);
    };
    // These three need the focus to start elsewhere. For the last of them it is essential:
    // setFocus on a control that already has the focus does nothing.
    if (entry == Entry::ClickFromAnotherControl || entry == Entry::DragInTheField
        || entry == Entry::FocusGivenByTheProgram) {
        before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), before);
    } else {
        selector->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), selector);
    }
    switch (entry) {
    case Entry::ClickFromAnotherControl:
    case Entry::ClickIntoTheFocusedField:
        clickOn(field, inside);
        break;
    case Entry::DragInTheField:
        // Dragging from the end back to the point after "WYB" would normally select just "IERZ".
        // The start text is expected to be selected whole all the same.
        QTest::mousePress(shown.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, field->mapTo(&shown.window, end));
        QTest::mouseMove(shown.window.windowHandle(), field->mapTo(&shown.window, inside));
        QTest::mouseRelease(shown.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, field->mapTo(&shown.window, inside));
        break;
    case Entry::ListClosedWithEsc:
        closeList([selector] { pressKey(selector, Qt::Key_Down, Qt::AltModifier); });
        break;
    case Entry::ListOfUnselectedTextClosed:
        // Takes the selection away first, so that the selection found afterwards must come from
        // the closing of the list and cannot be a leftover.
        pressKey(selector, Qt::Key_End);
        QVERIFY(!field->hasSelectedText());
        closeList([selector] { pressKey(selector, Qt::Key_Down, Qt::AltModifier); });
        break;
    case Entry::ListOpenedByItsButtonClosed:
        closeList([selector, &shown] {
            // Four pixels from the right edge lies on the arrow button and not in the text field,
            // so this opens the list as a person would with the mouse.
            QTest::mouseClick(shown.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              selector->mapTo(&shown.window, QPoint(selector->width() - 4, selector->height() / 2)));
        });
        break;
    case Entry::FocusGivenByTheProgram:
        // Without an argument the reason is Qt::OtherFocusReason, for which a QLineEdit does not
        // select its text by itself as it does for Tab.
        selector->setFocus();
        break;
    }
    QTRY_COMPARE(QApplication::focusWidget(), selector);
    QCOMPARE(field->selectedText(), QStringLiteral("WYBIERZ"));
    typeText(selector, typed);
    QCOMPARE(selector->currentIndex(), index);
    QCOMPARE(selector->currentText(), text);
}

void TestPlatformCore::selectorChoiceFromListAndEdits()
{
    SelectorWindow shown;
    QComboBox* selector = shown.selector;
    selector->setFocus();

    // Chosen from the open list with the mouse.
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    QTRY_VERIFY(list->isVisible());
    // Row 2 is Czerwony. visualRect gives coordinates within the viewport, which is why the click
    // goes to the viewport and not to the list.
    const QRect item = list->visualRect(selector->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(selector->currentIndex(), 2);
    QCOMPARE(selector->currentText(), QStringLiteral("Czerwony"));

    // An edit that leaves other text: no choice, and the text stays.
    selector->lineEdit()->end(false);
    // "Czerwon" still begins an item, yet a deletion must not be completed: the letter just
    // removed would come straight back.
    pressKey(selector, Qt::Key_Backspace);
    QCOMPARE(selector->currentText(), QStringLiteral("Czerwon"));
    QCOMPARE(selector->currentIndex(), -1);

    // Typing the item's text again completes to it.
    typeText(selector, QStringLiteral("y"));
    QCOMPARE(selector->currentIndex(), 2);
    QCOMPARE(selector->currentText(), QStringLiteral("Czerwony"));

    // An input method that writes the item over in other case keeps the choice.
    QInputMethodEvent lowerCase;
    // The replaced range counts from the cursor. It stands at 8, after the last letter, so -8 and
    // 8 cover the whole of "Czerwony".
    lowerCase.setCommitString(QStringLiteral("czerwony"), -8, 8);
    QApplication::sendEvent(selector->lineEdit(), &lowerCase);
    QCOMPARE(selector->currentText(), QStringLiteral("czerwony"));
    QCOMPARE(selector->currentIndex(), 2);

    // An input method that commits text and selects part of it, forwards or
    // backwards: the choice goes, the text, the selection and the end of it
    // that holds the cursor stay.
    for (const int length : {2, -3}) {
        // Restores the item and its text for the second round, which would otherwise start from
        // the "Czerwonyek" of the first.
        selector->setCurrentIndex(2);
        // The selection starts at 8 in the text as it is after the commit. With 2 it covers 8 to
        // 10, "ek", and the cursor ends at 10; with -3 it runs back to 5, over "ony", and the
        // cursor ends at 5.
        QInputMethodEvent commit(QString(), {{QInputMethodEvent::Selection, 8, length, QVariant()}});
        commit.setCommitString(QStringLiteral("ek"));
        QApplication::sendEvent(selector->lineEdit(), &commit);
        QCOMPARE(selector->currentIndex(), -1);
        QCOMPARE(selector->currentText(), QStringLiteral("Czerwonyek"));
        QCOMPARE(selector->lineEdit()->selectedText(), length > 0 ? QStringLiteral("ek") : QStringLiteral("ony"));
        QCOMPARE(selector->lineEdit()->cursorPosition(), 8 + length);
    }

    // Deleting everything.
    selector->lineEdit()->selectAll();
    pressKey(selector, Qt::Key_Delete);
    QCOMPARE(selector->currentText(), QString());
    // Any item begins with the empty text, but an empty field must count as no choice and not as a
    // match for the first item.
    QCOMPARE(selector->currentIndex(), -1);
}

void TestPlatformCore::selectorListTypeAhead_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    // The open list has to find the same items as the field does: Zielony at 5 is taken before the
    // earlier Żółty at 4, because it begins with a plain z.
    QTest::newRow("as typed wins: z") << "z" << 5;
    QTest::newRow("as typed wins: s") << "s" << 8;
    QTest::newRow("without Polish letters: z, o") << "zo" << 4;
    QTest::newRow("without Polish letters: z, l") << "zl" << 11;
    QTest::newRow("without Polish letters, past an item that begins as typed") << "braz" << 1;
}

void TestPlatformCore::selectorListTypeAhead()
{
    QFETCH(QString, typed);
    QFETCH(int, index);
    // Each letter adds to the list's search, however slowly a loaded machine
    // delivers them (past the interval, a letter starts a new search).
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(60000);
    // A failing QCOMPARE returns from the function early. The guard restores the interval on that
    // path as well, so the minute-long one does not reach later tests.
    const auto restoreInterval = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });

    SelectorWindow shown;
    QComboBox* selector = shown.selector;
    selector->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), selector);
    pressKey(selector, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = selector->view();
    QTRY_VERIFY(list->isVisible());
    typeText(list, typed);
    // At this point the letters have only moved the list's current row. Return then makes it the
    // selector's choice, checked once the list has closed.
    QCOMPARE(list->currentIndex().row(), index);
    pressKey(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(selector->currentIndex(), index);
    QCOMPARE(selector->currentText(), kColours.at(index));
}

void TestPlatformCore::selectorEnterAddsNothing()
{
    SelectorWindow shown;
    QComboBox* selector = shown.selector;
    selector->setFocus();
    // Makes "xyz" replace the start text however the focus was given. Otherwise the result would
    // depend on the selection rule that another test covers.
    selector->lineEdit()->selectAll();
    typeText(selector, QStringLiteral("xyz"));
    // An editable QComboBox by default adds the typed text to its items on Enter. The main key and
    // the keypad's have different key codes, so both are pressed.
    pressKey(selector, Qt::Key_Return);
    pressKey(selector, Qt::Key_Enter);
    QCOMPARE(selector->count(), kColours.size());
    QCOMPARE(selector->currentIndex(), -1);
    QCOMPARE(selector->currentText(), QStringLiteral("xyz"));
    QVERIFY(selector->findText(QStringLiteral("xyz")) < 0);
}

// Only the first is a real departure from the field. An open list and a change of window also take
// the focus away, but the person is expected back at the same place.
enum class Away { AnotherControl, OpenList, AnotherWindow };

void TestPlatformCore::selectorShowsBeginningAfterFocusLeaves_data()
{
    QTest::addColumn<Away>("away");
    QTest::addColumn<int>("cursor");   // where the field's cursor is meanwhile
    QTest::newRow("Tab to another control: its beginning") << Away::AnotherControl << 0;
    // "pomarańczowy" has 12 letters, so 12 is the cursor's place after the last one typed.
    QTest::newRow("the list open: where it was") << Away::OpenList << 12;
    QTest::newRow("another window active: where it was") << Away::AnotherWindow << 12;
}

void TestPlatformCore::selectorShowsBeginningAfterFocusLeaves()
{
    QFETCH(Away, away);
    QFETCH(int, cursor);

    SelectorWindow shown(SelectorWindow::FieldAfter);
    QComboBox* selector = shown.selector;
    selector->setFocus(Qt::TabFocusReason);
    typeText(selector, QStringLiteral("pomarańczowy"));
    QCOMPARE(selector->currentIndex(), 3);
    QCOMPARE(selector->lineEdit()->cursorPosition(), 12);
    // Declared outside the switch so that it is still open at the checks. Destroyed within its
    // case, it could give the activation back to the first window too early.
    QWidget otherWindow;
    switch (away) {
    case Away::AnotherControl:
        pressKey(selector, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), shown.other);
        break;
    case Away::OpenList:
        pressKey(selector, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(selector->view()->isVisible());
        break;
    case Away::AnotherWindow:
        showAndActivate(&otherWindow);
        break;
    }
    QCOMPARE(selector->lineEdit()->cursorPosition(), cursor);
    // Leaving the field moves at most the cursor: the choice made by typing must survive all
    // three.
    QCOMPARE(selector->currentIndex(), 3);
}

void TestPlatformCore::menuShortcutsWinOverTextFields_data()
{
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("Ctrl+Z (undo in text fields)") << QKeySequence(Qt::CTRL | Qt::Key_Z);
    // Both are keys that a text field takes for itself, so without the priority the field would
    // act on them and the menu item would not be triggered.
    QTest::newRow("Ctrl+A (select all in text fields)") << QKeySequence(Qt::CTRL | Qt::Key_A);
}

void TestPlatformCore::menuShortcutsWinOverTextFields()
{
    QFETCH(QKeySequence, shortcut);
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* field = new QLineEdit(central);
    auto* selector = new QComboBox(central);
    layout->addWidget(field);
    layout->addWidget(selector);
    window.setCentralWidget(central);
    makeSelector(selector, kColours, QStringLiteral("WYBIERZ"));
    QAction* action = window.menuBar()->addMenu(QStringLiteral("&Menu"))->addAction(QStringLiteral("&Item"));
    action->setShortcut(shortcut);
    giveMenuShortcutsPriority(&window);
    showAndActivate(&window);
    QSignalSpy triggered(action, &QAction::triggered);

    // The key alone, without Ctrl, which is added again where it is pressed. A new row therefore
    // has to be Ctrl with a single key.
    const auto key = static_cast<Qt::Key>(shortcut[0].key());
    for (QWidget* focused : {static_cast<QWidget*>(field), static_cast<QWidget*>(selector)}) {
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        typeText(focused, QStringLiteral("ab"));
        const int before = triggered.size();
        pressKey(focused, key, Qt::ControlModifier);
        // Exactly one more than before: none would mean that the field took the key, two that it
        // was handled twice. The difference is used because both fields add to the same spy.
        QCOMPARE(triggered.size(), before + 1);
    }
    // The fields kept their text: nothing was undone, nothing selected.
    QCOMPARE(field->text(), QStringLiteral("ab"));
    // Checks the Ctrl+A row, as the unchanged text above checks the Ctrl+Z row: a field that had
    // taken Ctrl+A would now have its text selected.
    QVERIFY(!field->hasSelectedText());
}

void TestPlatformCore::keysLeftToTheField_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("inAnotherWindow");
    QTest::addColumn<QString>("left");   // the field's text afterwards
    // The field has just been typed into and has nothing to redo, so "ab" stays. The menu's Ctrl+Z
    // must not answer to the same key with Shift held as well.
    QTest::newRow("Ctrl+Shift+Z: no menu's shortcut, the field's redo")
        << (Qt::ControlModifier | Qt::ShiftModifier) << false << "ab";
    // That window's own Ctrl+Z loses to its field, as Qt has it.
    QTest::newRow("Ctrl+Z in another window's field: its undo")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << true << "";
}

void TestPlatformCore::keysLeftToTheField()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, inAnotherWindow);
    QFETCH(QString, left);
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    QAction* action = window.menuBar()->addMenu(QStringLiteral("&Menu"))->addAction(QStringLiteral("&Item"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Given to the main window alone. The second window gets no such call, and the second row
    // shows that the priority does not spread to it.
    giveMenuShortcutsPriority(&window);
    showAndActivate(&window);
    QSignalSpy triggered(action, &QAction::triggered);

    QWidget other;
    auto* otherAction = new QAction(&other);
    otherAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    other.addAction(otherAction);
    QSignalSpy otherTriggered(otherAction, &QAction::triggered);
    if (inAnotherWindow) {
        // From here on field means the one in the other window, so the steps below serve both
        // rows. The main window's field stays where it was, unused.
        field = new QLineEdit(&other);
        showAndActivate(&other);
    }
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    typeText(field, QStringLiteral("ab"));
    pressKey(field, Qt::Key_Z, modifiers);
    QCOMPARE(field->text(), left);
    // Neither action may run: not the menu's, whose window is inactive in the second row, and not
    // the other window's own, whose key its field has taken.
    QCOMPARE(triggered.size(), 0);
    QCOMPARE(otherTriggered.size(), 0);
}

// Written out because the tests need a TestApplication, which app() casts to. It has to be built
// before any widget. qExec's result, nonzero when a test fails, becomes the exit code.
int main(int argc, char* argv[])
{
    TestApplication application(argc, argv);
    TestPlatformCore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core.moc"
