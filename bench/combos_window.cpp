// A second yardstick for the start-up benchmark: a bare main window with what
// every window of this kind needs, six editable combo boxes and a menu bar,
// and nothing else. What Tarvik costs beyond it is its own start-up work.

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    auto* area = new QWidget(&window);
    window.setCentralWidget(area);
    for (int i = 0; i < 6; ++i) {
        auto* combo = new QComboBox(area);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        combo->setGeometry(88, 16 + 32 * i, 97, 24);
    }
    window.menuBar()->addMenu(QStringLiteral("&Program"))->addAction(QStringLiteral("&Zamknij"));
    window.menuBar()->addMenu(QStringLiteral("P&omoc"))->addAction(QStringLiteral("&Help"));
    window.resize(588, 250);
    window.show();
    return application.exec();
}
