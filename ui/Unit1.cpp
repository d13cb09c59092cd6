#include "ui/Unit1.h"
#include "ui_Unit1.h"

#include "evaluation/BandColours.h"
#include "platform/Announcement.h"
#include "platform/BusyCursor.h"
#include "platform/Handlers.h"
#include "platform/MediaPlayer.h"
#include "platform/MenuShortcuts.h"
#include "platform/MessageBoxes.h"
#include "platform/OpenDocument.h"
#include "platform/Selector.h"
#include "platform/WindowFrame.h"
#include "ui/HelpWindow.h"
#include "ui/Unit2.h"

#include <QComboBox>
#include <QFont>
#include <QMenuBar>
#include <QPixmap>
#include <QTextCursor>

#include <array>

TForm1* Form1 = nullptr;

namespace {

// The area below the menu bar, as laid out.
constexpr QSize kClientSize(588, 230);
constexpr QPoint kPlace(166, 107);

const QString kStartText = QStringLiteral("WYBIERZ");

template <std::size_t N>
QStringList itemTexts(const std::array<std::string_view, N>& colours)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(N));
    for (const std::string_view colour : colours)
        texts.append(QString::fromUtf8(colour));
    return texts;
}

// The window's face is a narrow humanist sans with Polish letters; where it is
// missing, a condensed face keeps the result lines as narrow as laid out (the
// plain system face would wrap the longest of them). Qt adds a substitute
// that it already has only once.
void substituteMissingFaces()
{
    QFont::insertSubstitutions(QStringLiteral("Gill Sans MT"),
                               {QStringLiteral("Gill Sans"), QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("DejaVu Sans")});
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    // Never shown; it belongs to the window and goes with it.
    MediaPlayer1 = new TMediaPlayer(this);
    substituteMissingFaces();
    ui->setupUi(this);

    makeWithoutMaximise(this);
    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    move(kPlace);
    // Its size is fixed where it fits the screen (window managers then offer
    // no maximise); where it has to be made smaller, its contents scroll and
    // it stays sizeable.
    keepOnScreen(this, Sizing::FixedWhereItFits);

    const QStringList digitColours = itemTexts(kDigitColourList);
    const QStringList fullColours = itemTexts(kFullColourList);
    makeSelector(ui->ComboBox1, digitColours, kStartText);
    makeSelector(ui->ComboBox2, digitColours, kStartText);
    for (QComboBox* selector : {ui->ComboBox3, ui->ComboBox4, ui->ComboBox5, ui->ComboBox6})
        makeSelector(selector, fullColours, kStartText);

    // Labels size themselves to their captions.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7})
        label->adjustSize();

    // Made see-through around the resistors when the program is built.
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/Image1.png"), "PNG"));
    ui->Image1->setAccessibleName(QStringLiteral("Rysunek: rezystory z paskami"));

    m_announcement = new Announcement(this);
    announceTextOnFocus(ui->Memo1, m_announcement);

    giveMenuShortcutsPriority(this);
    ui->ComboBox1->setFocus();

    connectHandler(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // The tune follows the tick however it changes: a click, a key, or an
    // assistive tool's Toggle action, which toggles without clicking.
    connectHandler(ui->CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connectHandler(ui->Zamknij1, &QAction::triggered, this, &TForm1::Zamknij1Click);
    connectHandler(ui->Help1, &QAction::triggered, this, &TForm1::Help1Click);
    connectHandler(ui->About1, &QAction::triggered, this, &TForm1::About1Click);

    runHandler([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::ClearResults()
{
    ui->Memo1->clear();
}

void TForm1::AddResultLine(const std::string& text)
{
    QTextCursor end(ui->Memo1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(text) + QLatin1Char('\n'));
}

void TForm1::ShowNotice(const std::string& text)
{
    showMessageBox(QString::fromStdString(text));
}

void TForm1::FormCreate()
{
    ui->Memo1->clear();
    MediaPlayer1->FileName = QStringLiteral("muza.mid");
    MediaPlayer1->Open();
    MediaPlayer1->Play();
}

void TForm1::Button1Click()
{
    const TBandSelection selection = {
        ui->ComboBox1->currentIndex(), ui->ComboBox2->currentIndex(), ui->ComboBox3->currentIndex(),
        ui->ComboBox4->currentIndex(), ui->ComboBox5->currentIndex(), ui->ComboBox6->currentIndex(),
    };
    EvaluateBands(selection, *this, regionalDecimalPoint().toStdString());
    // The view is read from its caret: at the first line, not after the last.
    ui->Memo1->moveCursor(QTextCursor::Start);
    // Whatever the boxes said has been read with them; the lines are not.
    m_announcement->announce(ui->Memo1->toPlainText().trimmed());
}

void TForm1::CheckBox1Click()
{
    if (ui->CheckBox1->isChecked())
        MediaPlayer1->Play();
    else
        MediaPlayer1->Stop();
}

void TForm1::Zamknij1Click()
{
    close();
}

void TForm1::Help1Click()
{
    // The bare name: the help file is looked for in the working directory.
    // Where there is none, or the desktop has nothing to open it with, the
    // program's own help shows. The cursor is busy until one or the other
    // has answered (openDocument keeps it so while its launcher runs).
    const BusyCursor busy;
    const auto ownHelp = [this] {
        const BusyCursor building;
        if (!m_help)
            m_help = new HelpWindow(this, ui->Panel_1pasek);
        m_help->showOnTop();
    };
    if (!openDocument(QStringLiteral("help.hlp"), this, ownHelp))
        ownHelp();
}

void TForm1::About1Click()
{
    // Built the first time it is asked for: until then nothing of it shows.
    if (!Form2) {
        m_about = std::make_unique<TForm2>(this);
        Form2 = m_about.get();
    }
    showModal(*Form2);
}
