// A JACK MIDI output port, "keyboard-sender", that plays the keys read from standard input:
// "+60" presses middle C, "-60" lets it go.
#include <rtmidi/RtMidi.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main() {
    try {
        RtMidiOut out(RtMidi::UNIX_JACK, "keyboard-sender");
        out.openVirtualPort("keys");
        std::printf("ready\n");
        std::fflush(stdout);
        std::string word;
        while (std::cin >> word) {
            if (word.size() < 2)
                continue;
            const int note = std::stoi(word.substr(1));
            const unsigned char message[3] = {
                static_cast<unsigned char>(word[0] == '+' ? 0x90 : 0x80),
                static_cast<unsigned char>(note & 0x7F), 100};
            out.sendMessage(message, 3);
        }
        // JACK takes the messages in its next cycles.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } catch (...) {
        return 1;
    }
    return 0;
}
