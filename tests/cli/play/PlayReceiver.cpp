// A MIDI receiver on a JACK input port, for the real-port test: prints "ready" once its port
// exists, then every message it receives as one short-message word in hexadecimal, one a line,
// until it is terminated.
//
//   play_receiver CLIENT-NAME
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_done{false};

extern "C" void OnSignal(int) {
    g_done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: play_receiver CLIENT-NAME\n");
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        // A queue long enough for a whole playback: RtMidi's default of 100 messages drops the
        // rest when this loop falls behind on a busy machine.
        RtMidiIn in(RtMidi::UNIX_JACK, argv[1], 1 << 16);
        // No error callback: an error throws, so "ready" means the port is really there.
        in.ignoreTypes(false, false, false);
        in.openVirtualPort("in");
        std::printf("ready\n");
        std::fflush(stdout);
        std::vector<unsigned char> message;
        while (!g_done) {
            in.getMessage(&message);
            if (message.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            unsigned word = 0;
            for (std::size_t i = 0; i < message.size() && i < 3; ++i)
                word |= static_cast<unsigned>(message[i]) << (8 * i);
            std::printf("%06X\n", word);
            std::fflush(stdout);
        }
    } catch (const RtMidiError& e) {
        std::fprintf(stderr, "play_receiver: %s\n", e.getMessage().c_str());
        return 1;
    }
    return 0;
}
