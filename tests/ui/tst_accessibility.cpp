// What a screen reader learns of the program through Qt's accessibility
// interfaces: the name and role of every control of the main window, its menu
// and the About window, and the texts of the message boxes.

#include "platform/Announcement.h"
#include "platform/Application.h"
#include "platform/MessageBoxes.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/platform/TestApplication.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/HelpWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return interface;
}

// Every control that a screen reader walks to, from the window's interface
// down, as "role name" lines. Pictures and panels say nothing; the field
// inside a selector is told with its selector (its text is the selector's
// value), and the open list is no control until it opens.
QStringList walk(QAccessibleInterface* interface)
{
    QStringList seen;
    for (int i = 0; i < interface->childCount(); ++i) {
        QAccessibleInterface* child = interface->child(i);
        if (!child || child->state().invisible)
            continue;
        switch (child->role()) {
        case QAccessible::ComboBox:
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::EditableText:
        case QAccessible::StaticText:
        case QAccessible::MenuItem:
            seen.append(QStringLiteral("%1 %2").arg(int(child->role())).arg(child->text(QAccessible::Name)));
            break;
        default:
            break;
        }
        if (child->role() != QAccessible::ComboBox)
            seen += walk(child);
    }
    return seen;
}

QString line(QAccessible::Role role, const QString& name)
{
    return QStringLiteral("%1 %2").arg(int(role)).arg(name);
}

// What was last announced to the screen reader, read as the reader reads it:
// through the accessible interface of the window's notification, which must
// be one of the window's children (Orca drops an event from an object that
// is not). The text is emptied first so that each test sees its own.
QString announced(QWidget* window)
{
    auto* announcement = window->findChild<Announcement*>();
    if (!announcement)
        qFatal("no announcement in %s", qPrintable(window->objectName()));
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(announcement);
    if (interface->role() != QAccessible::Notification || interface->parent()->indexOfChild(interface) < 0)
        qFatal("the announcement is no notification of the window");
    return interface->text(QAccessible::Name);
}

void forgetAnnouncement(QWidget* window)
{
    window->findChild<Announcement*>()->announce(QString());
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mainWindowControls_data();
    void mainWindowControls();
    void selectorsTellTheirChoiceAsValue();
    void everyControlOfTheMainWindowIsNamed();
    void menu();
    void aboutWindow_data();
    void aboutWindow();
    void messageBoxes_data();
    void messageBoxes();
    void resultIsAnnouncedAfterOk_data();
    void resultIsAnnouncedAfterOk();
    void resultViewIsAnnouncedWholeOnTab();
    void aboutWindowIsReadWhole();
    void helpWindowIsReadable();
    void helpTablesAreReadByRows_data();
    void helpTablesAreReadByRows();

private:
    // The program's own help, brought up where there is no help file.
    HelpWindow* openOwnHelp();

    template <typename T = QWidget>
    T* control(QWidget* window, const QString& name)
    {
        T* found = window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    std::unique_ptr<ProgramWindows> m_windows;
    TForm1* m_form1 = nullptr;
};

void TestAccessibility::init()
{
    // Whatever start-up reports (a tune that cannot be played here) is
    // dismissed; these tests are about what the windows tell.
    m_windows = std::make_unique<ProgramWindows>();
    m_form1 = m_windows->main();
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1));
}

void TestAccessibility::cleanup()
{
    m_form1 = nullptr;
    m_windows.reset();
}

void TestAccessibility::mainWindowControls_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("labelledBy");   // the label of the "labelled by" relation, if any

    QTest::newRow("window") << "Form1" << QAccessible::Window << "Tarvik v1.0" << "";
    for (int band = 1; band <= 6; ++band) {
        const QString caption = QStringLiteral("%1 pasek").arg(band);
        QTest::addRow("ComboBox%d", band) << QStringLiteral("ComboBox%1").arg(band) << QAccessible::ComboBox
                                          << caption << QStringLiteral("Label%1").arg(band);
        QTest::addRow("Label%d", band) << QStringLiteral("Label%1").arg(band) << QAccessible::StaticText << caption
                                       << "";
    }
    QTest::newRow("Button1") << "Button1" << QAccessible::Button << "OK" << "";
    QTest::newRow("Label7") << "Label7" << QAccessible::StaticText << "Parametry opornika:" << "";
    QTest::newRow("Memo1") << "Memo1" << QAccessible::EditableText << "Parametry opornika:" << "Label7";
    QTest::newRow("CheckBox1") << "CheckBox1" << QAccessible::CheckBox << "Muzyka" << "";
    QTest::newRow("Image1") << "Image1" << QAccessible::Graphic << "Rysunek: rezystory z paskami" << "";
}

void TestAccessibility::mainWindowControls()
{
    QFETCH(QString, objectName);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, labelledBy);

    QWidget* widget = objectName == QLatin1String("Form1") ? m_form1 : control(m_form1, objectName);
    QAccessibleInterface* interface = accessible(widget);
    QCOMPARE(interface->role(), role);
    QCOMPARE(interface->text(QAccessible::Name), name);

    QStringList labels;
    const auto relations = interface->relations(QAccessible::Label);
    for (const auto& [other, relation] : relations)
        labels.append(other->object()->objectName());
    QCOMPARE(labels, labelledBy.isEmpty() ? QStringList() : QStringList{labelledBy});

    // Nothing visible changed: no label shows an access letter.
    for (QLabel* label : m_form1->findChildren<QLabel*>())
        QVERIFY2(!label->text().contains(QLatin1Char('&')), qPrintable(label->objectName()));
}

void TestAccessibility::selectorsTellTheirChoiceAsValue()
{
    auto* combo = control<QComboBox>(m_form1, QStringLiteral("ComboBox3"));
    QAccessibleInterface* interface = accessible(combo);
    QCOMPARE(interface->text(QAccessible::Value), QStringLiteral("WYBIERZ"));
    QVERIFY(interface->state().editable);
    QVERIFY(!interface->state().expanded);

    // Chosen by typing, as a person does: the name stays the band's.
    combo->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    typeText(m_form1, QStringLiteral("zł"));
    QCOMPARE(combo->currentIndex(), 11);
    QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("3 pasek"));
    QCOMPARE(interface->text(QAccessible::Value), QStringLiteral("Złoty"));
    QVERIFY(interface->state().focused);

    // The field, with the text a screen reader reads out, and the list.
    QCOMPARE(interface->childCount(), 2);
    QAccessibleInterface* field = interface->child(1);
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->object(), combo->lineEdit());
    QVERIFY(field->textInterface());
    QCOMPARE(field->textInterface()->text(0, field->textInterface()->characterCount()), QStringLiteral("Złoty"));
    QCOMPARE(interface->indexOfChild(field), 1);
    QCOMPARE(field->parent()->object(), combo);
    const QPoint inField = combo->lineEdit()->mapToGlobal(combo->lineEdit()->rect().center());
    QCOMPARE(interface->childAt(inField.x(), inField.y()), field);

    // Its action opens the list, whose items are the colours.
    QVERIFY(interface->actionInterface());
    interface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(interface->state().expanded);
    QAccessibleInterface* list = interface->child(0);
    QVERIFY(list);
    QCOMPARE(list->object(), combo->view());
    QStringList items;
    for (int row = 0; row < list->childCount(); ++row) {
        if (QAccessibleInterface* item = list->child(row); item && item->role() == QAccessible::ListItem)
            items.append(item->text(QAccessible::Name));
    }
    QCOMPARE(items.size(), 13);
    QCOMPARE(items.first(), QStringLiteral("Czarny"));
    QCOMPARE(items.last(), QStringLiteral("Brak"));
    interface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!combo->view()->isVisible());
}

void TestAccessibility::everyControlOfTheMainWindowIsNamed()
{
    // Walked as a screen reader walks the window: every control it meets has
    // its name, and there is no other.
    QStringList expected;
    for (int band = 1; band <= 6; ++band) {
        expected << line(QAccessible::StaticText, QStringLiteral("%1 pasek").arg(band))
                 << line(QAccessible::ComboBox, QStringLiteral("%1 pasek").arg(band));
    }
    expected << line(QAccessible::Button, QStringLiteral("OK"))
             << line(QAccessible::StaticText, QStringLiteral("Parametry opornika:"))
             << line(QAccessible::EditableText, QStringLiteral("Parametry opornika:"))
             << line(QAccessible::CheckBox, QStringLiteral("Muzyka"))
             << line(QAccessible::MenuItem, QStringLiteral("Program"))
             << line(QAccessible::MenuItem, QStringLiteral("Pomoc"));
    QStringList seen = walk(accessible(m_form1));
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void TestAccessibility::menu()
{
    QAccessibleInterface* bar = accessible(m_form1->menuBar());
    QCOMPARE(bar->role(), QAccessible::MenuBar);
    struct Item {
        QString name;
        QString shortcut;
    };
    const QList<QList<Item>> expected = {
        {{QStringLiteral("Zamknij"), QStringLiteral("Ctrl+Z")}},
        {{QStringLiteral("Help"), QStringLiteral("Ctrl+H")}, {QStringLiteral("About..."), QStringLiteral("Ctrl+A")}},
    };
    const QStringList menus = {QStringLiteral("Program"), QStringLiteral("Pomoc")};
    QCOMPARE(bar->childCount(), menus.size());
    for (int m = 0; m < menus.size(); ++m) {
        QAccessibleInterface* title = bar->child(m);
        QCOMPARE(title->role(), QAccessible::MenuItem);
        QCOMPARE(title->text(QAccessible::Name), menus[m]);
        // The item's menu, with its commands.
        QCOMPARE(title->childCount(), 1);
        QAccessibleInterface* popup = title->child(0);
        QCOMPARE(popup->role(), QAccessible::PopupMenu);
        QCOMPARE(popup->childCount(), expected[m].size());
        for (int i = 0; i < expected[m].size(); ++i) {
            QAccessibleInterface* item = popup->child(i);
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QCOMPARE(item->text(QAccessible::Name), expected[m][i].name);
            QCOMPARE(item->text(QAccessible::Accelerator), expected[m][i].shortcut);
        }
    }
}

void TestAccessibility::aboutWindow_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("window") << "TForm2" << QAccessible::Dialog << "About...";
    QTest::newRow("Label1") << "Label1" << QAccessible::StaticText << "Program TARVIK v1.0 by";
    QTest::newRow("Label2") << "Label2" << QAccessible::StaticText << "Zespół Tarvik";
    QTest::newRow("Label3") << "Label3" << QAccessible::StaticText << "fot:";
    QTest::newRow("Label4") << "Label4" << QAccessible::StaticText << "tarvik@example.org";
    QTest::newRow("Label5") << "Label5" << QAccessible::StaticText << "E-mail:";
    QTest::newRow("Label6") << "Label6" << QAccessible::StaticText << "Gadu-Gadu:";
    QTest::newRow("Label7") << "Label7" << QAccessible::StaticText << "0000000";
    QTest::newRow("Label8") << "Label8" << QAccessible::StaticText << "Program darmowy";
    QTest::newRow("Image1") << "Image1" << QAccessible::Graphic << "Rysunek: rezystory ustawione pionowo";
    QTest::newRow("Image2") << "Image2" << QAccessible::Graphic << "Zdjęcie";
}

void TestAccessibility::aboutWindow()
{
    QFETCH(QString, objectName);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    // Read while it is open, as Ctrl+A opens it; polled, as the window
    // comes up somewhere inside the key's handling.
    QAccessible::Role seenRole = QAccessible::NoRole;
    QString seenName;
    QStringList texts;
    bool read = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, this, [&, tries = 0]() mutable {
        if (!Form2->isVisible() || !Form2->windowHandle() || !Form2->windowHandle()->isExposed()) {
            if (++tries > 500)
                poll.stop();
            return;
        }
        poll.stop();
        QWidget* widget = objectName == QLatin1String("TForm2") ? Form2 : control(Form2, objectName);
        QAccessibleInterface* interface = accessible(widget);
        seenRole = interface->role();
        seenName = interface->text(QAccessible::Name);
        texts = walk(accessible(Form2));
        read = true;
        Form2->close();
    });
    poll.start();
    QTest::keyClick(Form1->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(read);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(seenRole, role);
    QCOMPARE(seenName, name);
    // Each of its texts is there for the reader, and the window holds nothing else.
    QStringList expected;
    for (const char* text : {"Program TARVIK v1.0 by", "fot:", "Zespół Tarvik", "E-mail:", "tarvik@example.org",
                             "Gadu-Gadu:", "0000000", "Program darmowy"})
        expected.append(line(QAccessible::StaticText, QString::fromUtf8(text)));
    texts.sort();
    expected.sort();
    QCOMPARE(texts, expected);
}

void TestAccessibility::messageBoxes_data()
{
    QTest::addColumn<bool>("errorBox");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("message box of OK") << false << "Musisz wybrać wszystkie paski" << "Musisz wybrać wszystkie paski";
    QTest::newRow("default error box") << true << "Nie można otworzyć pliku" << "Nie można otworzyć pliku.";
}

void TestAccessibility::messageBoxes()
{
    QFETCH(bool, errorBox);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString value;
    QStringList parts;
    BoxWatcher watcher(Dismiss::Enter, [&](QMessageBox* box) {
        QAccessibleInterface* interface = accessible(box);
        role = interface->role();
        name = interface->text(QAccessible::Name);
        value = interface->text(QAccessible::Value);
        parts = walk(interface);
    });
    if (errorBox)
        showDefaultErrorBox(text);
    else
        QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          control(m_form1, QStringLiteral("Button1"))->mapTo(Form1, QPoint(5, 5)));

    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.first().text, shown);
    QCOMPARE(role, QAccessible::AlertMessage);
    QCOMPARE(name, applicationTitle());
    QCOMPARE(value, shown);
    QVERIFY2(parts.contains(line(QAccessible::StaticText, shown)), qPrintable(parts.join(u'|')));
    QVERIFY2(parts.contains(line(QAccessible::Button, QStringLiteral("OK"))), qPrintable(parts.join(u'|')));
}

void TestAccessibility::resultIsAnnouncedAfterOk_data()
{
    QTest::addColumn<QList<int>>("bands");
    QTest::addColumn<QString>("spoken");   // its words only

    QTest::newRow("three bands") << QList<int>{1, 0, 2, 12, 12, 12}
                                 << QStringLiteral("Opór- 1000 ohm Tolerancja- +/- 20%");
    QTest::newRow("six bands")
        << QList<int>{1, 0, 0, 1, 1, 1}
        << QStringLiteral("Opór- 1000 ohm Tolerancja- +/- 1% Współczynnik temperaturowy- +/- 100% ppm/K");
    // The box has been read with its own window; the emptied view says nothing.
    QTest::newRow("a band unchosen") << QList<int>{-1, 0, 2, 12, 12, 12} << QString();
}

void TestAccessibility::resultIsAnnouncedAfterOk()
{
    QFETCH(QList<int>, bands);
    QFETCH(QString, spoken);

    for (int band = 1; band <= 6; ++band)
        control<QComboBox>(m_form1, QStringLiteral("ComboBox%1").arg(band))->setCurrentIndex(bands[band - 1]);
    auto* ok = control(m_form1, QStringLiteral("Button1"));
    ok->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    forgetAnnouncement(m_form1);
    BoxWatcher watcher;
    pressKey(ok, Qt::Key_Space);

    QCOMPARE(announced(m_form1).simplified(), spoken);
    // Told without moving the focus.
    QCOMPARE(QApplication::focusWidget(), ok);
    // The view is read from its first line.
    QCOMPARE(control<QPlainTextEdit>(m_form1, QStringLiteral("Memo1"))->textCursor().position(), 0);
}

void TestAccessibility::resultViewIsAnnouncedWholeOnTab()
{
    const QList<int> bands{4, 7, 2, 11, 12, 12};
    for (int band = 1; band <= 6; ++band)
        control<QComboBox>(m_form1, QStringLiteral("ComboBox%1").arg(band))->setCurrentIndex(bands[band - 1]);
    auto* ok = control(m_form1, QStringLiteral("Button1"));
    auto* memo = control<QPlainTextEdit>(m_form1, QStringLiteral("Memo1"));
    ok->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    BoxWatcher watcher;   // a box these bands should not bring is dismissed, and fails the test below
    pressKey(ok, Qt::Key_Space);
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.value(0).text));
    const QString whole = memo->toPlainText().trimmed();
    QVERIFY(whole.contains(QLatin1Char('\n')));

    forgetAnnouncement(m_form1);
    pressKey(ok, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), memo);
    QTRY_COMPARE(announced(m_form1), whole);

    // Clicked into, the view is where the user put the caret: nothing is said.
    forgetAnnouncement(m_form1);
    ok->setFocus(Qt::MouseFocusReason);
    memo->setFocus(Qt::MouseFocusReason);
    QTest::qWait(20);
    QCOMPARE(announced(m_form1), QString());
}

void TestAccessibility::aboutWindowIsReadWhole()
{
    // A screen reader reads a dialog without focusable controls by its
    // description, unless one of its texts of three words or more labels
    // nothing; then by that text alone (Orca does so).
    QAccessibleInterface* window = accessible(Form2);
    const QString description = window->text(QAccessible::Description);
    for (QLabel* label : Form2->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY2(description.contains(label->text()), qPrintable(label->objectName()));
        if (label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 3)
            QVERIFY2(!accessible(label)->relations().isEmpty(), qPrintable(label->objectName()));
    }
}

HelpWindow* TestAccessibility::openOwnHelp()
{
    QTemporaryDir noHelpFile;
    const QString started = QDir::currentPath();
    if (!noHelpFile.isValid() || !QDir::setCurrent(noHelpFile.path()))
        return nullptr;
    pressKey(m_form1, Qt::Key_H, Qt::ControlModifier);
    QDir::setCurrent(started);
    auto* help = m_form1->findChild<HelpWindow*>();
    return help && QTest::qWaitFor([help] { return help->isVisible(); }) ? help : nullptr;
}

void TestAccessibility::helpWindowIsReadable()
{
    HelpWindow* help = openOwnHelp();
    QVERIFY(help);

    QCOMPARE(accessible(help)->text(QAccessible::Name), QStringLiteral("Tarvik — pomoc"));
    // Text that the reader reads line by line, not a label of which it reads
    // the name alone.
    QAccessibleInterface* text = accessible(help->findChild<QTextEdit*>(QStringLiteral("HelpText")));
    QCOMPARE(text->role(), QAccessible::EditableText);
    QVERIFY(text->state().readOnly);
    QVERIFY(text->state().focused);
    QAccessibleTextInterface* lines = text->textInterface();
    QVERIFY(lines);
    const QString all = lines->text(0, lines->characterCount());
    QVERIFY(all.contains(QStringLiteral("Znaczenie kolorów")));
    QVERIFY(all.contains(QStringLiteral("Pomarańczowy")));
    int start = 0;
    int end = 0;
    QCOMPARE(lines->textAtOffset(0, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("Tarvik — pomoc"));
    help->close();
}

void TestAccessibility::helpTablesAreReadByRows_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("the colours' header") << "kolor cyfra mnożnik tolerancja współczynnik temperaturowy";
    QTest::newRow("a colour with all it means") << "Czarny 0 × 1 — +/- 250% ppm/K";
    QTest::newRow("another") << "Pomarańczowy 3 × 1000 +/- 15% —";
    QTest::newRow("three bands") << "3 1, 2 3 brak paska: +/- 20% —";
}

// A screen reader reads the help a line at a time, as the arrow keys move
// its caret: each row of a table is one of those lines.
void TestAccessibility::helpTablesAreReadByRows()
{
    QFETCH(QString, line);
    HelpWindow* help = openOwnHelp();
    QVERIFY(help);
    QAccessibleTextInterface* text = accessible(help->findChild<QTextEdit*>(QStringLiteral("HelpText")))->textInterface();
    QVERIFY(text);
    QStringList lines;
    for (int offset = 0, start = 0, end = 0; offset < text->characterCount(); offset = std::max(end, offset + 1))
        lines << text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end).simplified();
    QVERIFY2(lines.contains(line), qPrintable(lines.filter(line.section(QLatin1Char(' '), 0, 0)).join(QStringLiteral(" / "))));
    help->close();
}

int main(int argc, char* argv[])
{
    TestApplication application(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
