// The yardstick that bench/startup.sh holds Tarvik to: the main window's
// widgets, from its own layout, with the selectors' items and the picture,
// and nothing else (no handlers, no tune, no About window, no help). What
// Tarvik takes beyond it is the program's own start-up work.

#include "ui_Unit1.h"

#include "evaluation/BandColours.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QMainWindow>
#include <QPixmap>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    Ui::TForm1 ui;
    ui.setupUi(&window);
    const auto items = [](const auto& colours) {
        QStringList texts;
        for (const std::string_view colour : colours)
            texts.append(QString::fromUtf8(colour.data(), static_cast<qsizetype>(colour.size())));
        return texts;
    };
    const QStringList digits = items(kDigitColourList);
    const QStringList full = items(kFullColourList);
    for (QComboBox* selector : {ui.ComboBox1, ui.ComboBox2, ui.ComboBox3, ui.ComboBox4, ui.ComboBox5, ui.ComboBox6}) {
        selector->addItems(selector == ui.ComboBox1 || selector == ui.ComboBox2 ? digits : full);
        selector->setCurrentIndex(-1);
        selector->setEditText(QStringLiteral("WYBIERZ"));
    }
    QPixmap picture(221, 58);
    picture.fill(QColor(0xef, 0xef, 0xef));
    ui.Image1->setPixmap(picture);
    window.resize(588, 252);
    window.move(166, 107);
    window.show();
    return application.exec();
}
