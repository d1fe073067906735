// Opens the MIDI input whose name contains argv[1] through Varto's own input API and prints the
// chord held on it in C major, one line per change of the reading, until standard input ends.
#include "checker/KeyboardChord.h"
#include "output/MidiInput.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

int main(int argc, char** argv) {
    using namespace varto;
    if (argc < 2)
        return 2;
    std::string chosen;
    for (const std::string& name : ListMidiInputs())
        if (name.find(argv[1]) != std::string::npos)
            chosen = name;
    if (chosen.empty()) {
        std::printf("no input\n");
        return 1;
    }
    std::mutex mutex;
    CKeyboardChord chord;
    std::string reason;
    auto input = OpenMidiInput(
        chosen,
        [&](const CMidiKey& key) {
            const std::lock_guard lock(mutex);
            if (!chord.Press(key))
                return;
            const CKeyboardReading& r = chord.Reading();
            const char* text = r.state == EKeyboardChord::kCourseChord       ? r.symbol.c_str()
                               : r.state == EKeyboardChord::kTooManyNotes    ? "too many"
                               : r.state == EKeyboardChord::kNotACourseChord ? "no chord"
                                                                             : "nothing";
            std::printf("%s\n", text);
            std::fflush(stdout);
        },
        reason);
    if (!input) {
        std::printf("cannot open: %s\n", reason.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
