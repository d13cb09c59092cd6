// Run at configure time: prints the sound bank that FluidSynth plays on when
// none is named (its synth.default-soundfont), or nothing.
#include <fluidsynth.h>

#include <cstdio>

int main()
{
    fluid_settings_t* settings = new_fluid_settings();
    char* bank = nullptr;
    if (settings && fluid_settings_dupstr(settings, "synth.default-soundfont", &bank) == FLUID_OK && bank)
        std::fputs(bank, stdout);
    fluid_free(bank);
    delete_fluid_settings(settings);
    return 0;
}
