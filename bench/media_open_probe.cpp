// One start-up's worth of opening "muza.mid", timed in a fresh process:
//
//   media_open_probe window   the main window built as the program builds it,
//                             tune and all
//   media_open_probe direct   a media player created and opened on its own:
//                             what the open costs whoever calls it
//
// Prints the milliseconds taken (window: built, and with PROBE_SHOW shown
// too; direct: opened), or fails if the tune did not open.

#include "platform/Application.h"
#include "platform/MediaPlayer.h"
#include "ui/Unit1.h"

#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    const char* mode = argc > 1 ? argv[1] : "window";
    TApplication application(argc, argv);

    QElapsedTimer clock;
    bool opened = false;
    if (std::strcmp(mode, "direct") == 0) {
        clock.start();
        TMediaPlayer player;
        player.FileName = QStringLiteral("muza.mid");
        try {
            player.Open();
            opened = true;
        } catch (const EMCIDeviceError& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        std::printf("%.2f\n", clock.nsecsElapsed() / 1e6);
    } else {
        clock.start();
        const auto form = std::make_unique<TForm1>();
        const double built = clock.nsecsElapsed() / 1e6;
        opened = form->MediaPlayer1->isOpen();
        if (std::getenv("PROBE_SHOW")) {
            form->show();
            while (!form->windowHandle() || !form->windowHandle()->isExposed())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            std::printf("%.2f %.2f\n", built, clock.nsecsElapsed() / 1e6);
        } else {
            std::printf("%.2f\n", built);
        }
    }
    return opened ? 0 : 1;
}
