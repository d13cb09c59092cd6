// Leaks memory of its own on purpose: the sanitizer build's leak suppressions
// must not hide it.
#include <cstdio>

namespace {
int* kept = nullptr;
}

int main()
{
    kept = new int[64];
    kept[0] = 1;
    std::printf("%d\n", kept[0]);
    kept = nullptr;
    return 0;
}
