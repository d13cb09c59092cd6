#pragma once

// The program's two windows: the main window first, then the About window at
// once (the program makes it at the first About), which goes first at the end. Whatever
// box comes up while they are built (a tune that cannot be played where the
// test runs) is noted and dismissed.

#include "tests/platform/BoxWatcher.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <memory>

class ProgramWindows {
public:
    ProgramWindows()
    {
        BoxWatcher startUp;
        m_main = std::make_unique<TForm1>();
        Form1 = m_main.get();
        m_about = std::make_unique<TForm2>(Form1);
        Form2 = m_about.get();
        startBoxes = startUp.boxes;
    }

    ~ProgramWindows()
    {
        Form2 = nullptr;
        m_about.reset();
        Form1 = nullptr;
        m_main.reset();
    }

    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1* main() const { return m_main.get(); }
    TForm2* about() const { return m_about.get(); }

    QList<SeenBox> startBoxes;

private:
    std::unique_ptr<TForm1> m_main;
    std::unique_ptr<TForm2> m_about;
};
