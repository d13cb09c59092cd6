// Run at build time: writes the header tune/DefaultBank.h, which names the
// sound bank that FluidSynth plays on when none is named (its
// synth.default-soundfont), so that the open can look at it before FluidSynth
// is loaded.
#include <fluidsynth.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    fluid_settings_t* settings = new_fluid_settings();
    char* bank = nullptr;
    if (settings)
        fluid_settings_dupstr(settings, "synth.default-soundfont", &bank);
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fputs("#pragma once\n// Written at build time by cmake/FluidSynthDefaultBank.cpp.\n"
               "inline constexpr char kDefaultBank[] = \"", out);
    for (const char* c = bank ? bank : ""; *c; ++c) {
        if (*c == '"' || *c == '\\')
            std::fputc('\\', out);
        std::fputc(*c, out);
    }
    std::fputs("\";\n", out);
    fluid_free(bank);
    delete_fluid_settings(settings);
    return std::fclose(out) == 0 ? 0 : 1;
}
