// One start-up's worth of opening "muza.mid", timed in a fresh process:
//
//   media_open_probe window   the main window built as the program builds it,
//                             tune and all
//   media_open_probe silent   the same window with a device that does nothing,
//                             so the difference is what the tune adds
//   media_open_probe direct   a media player opened at once, with nothing to
//                             overlap the sound bank and the audio output
//
// Prints the milliseconds taken, or fails if the tune did not open.

#include "Application.h"
#include "MediaPlayer.h"
#include "Unit1.h"

#include <QElapsedTimer>
#include <QWindow>

#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

class SilentDevice : public TMciDevice {
public:
    bool Play() override { return true; }
    bool Stop() override { return true; }
    bool SeekToStart() override { return true; }
    std::int64_t Position() override { return 0; }
    std::int64_t Length() override { return 1; }
};

class SilentKind : public TMciDeviceKind {
public:
    std::unique_ptr<TMciDevice> Open(const QString&, std::unique_ptr<TMciPreparation>) override
    {
        return std::make_unique<SilentDevice>();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    const char* mode = argc > 1 ? argv[1] : "window";
    TApplication application(argc, argv);
    if (std::strcmp(mode, "silent") == 0) {
        const auto kind = std::make_shared<SilentKind>();
        RegisterMciDeviceKind(".mid", kind);
        RegisterMciDeviceKind(".midi", kind);
    }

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
        opened = form->MediaPlayer1->IsOpen();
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
