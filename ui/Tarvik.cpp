#include "platform/Application.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"

#include <memory>

int main(int argc, char* argv[])
{
    // --help, --version, and no display to open a window on.
    if (const auto status = answerCommandLine(argc, argv))
        return *status;

    TApplication application(argc, argv);

    // The About window is made by the main window when first asked for, and
    // goes before it at the end.
    const auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();

    Form1->show();
    return application.exec();
}
