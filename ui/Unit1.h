#pragma once

#include "evaluation/EvaluateBands.h"

#include <QMainWindow>

#include <memory>
#include <string>

class Announcement;
class HelpWindow;
class TForm2;
class TMediaPlayer;

namespace Ui {
class TForm1;
}

// The main window: six band selectors, "OK", the result view, the "Muzyka"
// check box and the menu. It is the output of the colour-code evaluation.
class TForm1 : public QMainWindow, public TEvaluationOutput {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The evaluation's view of the window.
    void ClearResults() override;
    void AddResultLine(const std::string& text) override;
    void ShowNotice(const std::string& text) override;

    // Handlers, named after the control and the event that raise them. They
    // run through runHandler (platform/Handlers.h): an exception escaping one
    // goes to the default error box.
    void FormCreate();
    void Button1Click();
    void CheckBox1Click();
    void Zamknij1Click();
    void Help1Click();
    void About1Click();

    // Plays "muza.mid"; never shown. Owned by the window.
    TMediaPlayer* MediaPlayer1 = nullptr;

private:
    std::unique_ptr<Ui::TForm1> ui;
    // Says the result of "OK" to a screen reader.
    Announcement* m_announcement = nullptr;
    // The program's own help, made at the first Help that finds no help file.
    HelpWindow* m_help = nullptr;
    // The About window, made at the first About. Declared last, it goes first
    // at the end, before any control of this one.
    std::unique_ptr<TForm2> m_about;
};

// The one main window, created first at start-up.
extern TForm1* Form1;
