// tarvik-tune: plays one MIDI file on FluidSynth for Tarvik. tune/Tune.h
// says how it is started and what it is told and answers.

#include "tune/Player.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char* argv[])
{
    const std::vector<std::string> assignments(argv + std::min(argc, 4), argv + argc);
    if (argc < 4 || std::any_of(assignments.begin(), assignments.end(),
                                [](const std::string& a) { return a.find('=') == std::string::npos; })) {
        std::fputs("Użycie: tarvik-tune PLIK BANK WYJŚCIA [USTAWIENIE=WARTOŚĆ]...\n", stderr);
        return 2;
    }
    try {
        Player player(argv[1], argv[2], argv[3], assignments);
        if (player.open())
            player.run();
        return 0;
    } catch (const Problem& e) {
        say("problem " + std::string(e.what()));
    } catch (const std::bad_alloc&) {
        say("problem za mało pamięci");
    } catch (const std::exception& e) {
        say("problem błąd odtwarzacza: " + std::string(e.what()));
    }
    return 1;
}
