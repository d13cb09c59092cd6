#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}

class QKeyEvent;

// The About window: the program's name, two pictures and the contact lines.
// It has no logic of its own; the main window shows it modally.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TForm2> ui;
};

// The one About window, made hidden the first time About is chosen; null
// before that and once it is gone.
extern TForm2* Form2;
