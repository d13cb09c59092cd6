#include "ui/Unit2.h"

#include "ui_Unit2.h"

#include "platform/ReadableText.h"
#include "platform/WindowFrame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QStringList>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);

    // A fixed dialog frame whose title bar offers nothing but closing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(416, 204);
    // Where it first opens; once moved, the window keeps its place between shows.
    move(247, 125);
    keepOnScreen(this);

    // Made see-through around the resistors when the program is built.
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/about-resistors.png"), "PNG"));

    // The labels fit their texts, growing right and down from their places,
    // so that no substitute face gets cut off.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4,
                          ui->Label5, ui->Label6, ui->Label7, ui->Label8})
        label->adjustSize();

    // Laid out blue and maroon; made lighter where a dark theme would hide them.
    for (QLabel* label : {ui->Label4, ui->Label7, ui->Label8})
        keepTextReadable(label);

    ui->Image1->setAccessibleName(QStringLiteral("Rysunek: rezystory ustawione pionowo"));
    ui->Image2->setAccessibleName(QStringLiteral("Zdjęcie"));
    // The title line goes on with the author's name.
    ui->Label1->setBuddy(ui->Label2);
    // Read whole when the window opens: a screen reader reads of a dialog
    // without focusable controls only its description, or else the first
    // of its texts that are not labels of another.
    QStringList texts;
    texts << ui->Label1->text() + QLatin1Char(' ') + ui->Label2->text() << ui->Label3->text() + QStringLiteral(" zdjęcie")
          << ui->Label5->text() + QLatin1Char(' ') + ui->Label4->text()
          << ui->Label6->text() + QLatin1Char(' ') + ui->Label7->text() << ui->Label8->text();
    setAccessibleDescription(texts.join(QStringLiteral(". ")) + QLatin1Char('.'));
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // A dialog closes on Esc by default; this window closes only through its
    // frame (close button, Alt+F4, window menu).
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
