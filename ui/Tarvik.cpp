#include "platform/Application.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <memory>

int main(int argc, char* argv[])
{
    // --help, --version, and no display to open a window on.
    if (const auto status = answerCommandLine(argc, argv))
        return *status;

    TApplication application(argc, argv);

    const auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    // Destroyed before the main window, being created after it.
    const auto form2 = std::make_unique<TForm2>(Form1);
    Form2 = form2.get();

    return application.run(*Form1);
}
