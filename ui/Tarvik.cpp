#include "Application.h"
#include "MediaPlayer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <memory>

int main(int argc, char* argv[])
{
    // The tune's sound bank and audio output start getting ready on another
    // thread while the application connects to the display and the windows
    // are built; the main window's player takes them over, and its Open still
    // returns only once the device is open or has failed.
    PrepareMediaDevices();
    TApplication application(argc, argv);

    const auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    // Destroyed before the main window, being created after it.
    const auto form2 = std::make_unique<TForm2>(Form1);
    Form2 = form2.get();

    return application.Run(*Form1);
}
