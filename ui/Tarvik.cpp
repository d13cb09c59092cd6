#include "Application.h"
#include "Unit1.h"

#include <memory>

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);

    const auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();

    return application.Run(*Form1);
}
