// Preloaded into the program by startup_delay.sh: the main thread waits
// TARVIK_DELAY_MS milliseconds on its way into QApplication's constructor, as
// on a busy machine, so that any other thread the program started before has
// time to touch Qt first.

#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

namespace {

using Constructor = void (*)(void* self, int* argc, char** argv, int flags);

void waitALittle()
{
    const char* ms = std::getenv("TARVIK_DELAY_MS");
    const long delay = ms ? std::atol(ms) : 0;
    timespec pause{delay / 1000, (delay % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

void construct(const char* symbol, void* self, int* argc, char** argv, int flags)
{
    const auto real = reinterpret_cast<Constructor>(dlsym(RTLD_NEXT, symbol));
    waitALittle();
    real(self, argc, argv, flags);
}

} // namespace

// QApplication::QApplication(int&, char**, int), complete and base object.
extern "C" void _ZN12QApplicationC1ERiPPci(void* self, int* argc, char** argv, int flags)
{
    construct("_ZN12QApplicationC1ERiPPci", self, argc, argv, flags);
}

extern "C" void _ZN12QApplicationC2ERiPPci(void* self, int* argc, char** argv, int flags)
{
    construct("_ZN12QApplicationC2ERiPPci", self, argc, argv, flags);
}
