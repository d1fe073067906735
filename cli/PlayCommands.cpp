#include "PlayCommands.h"
#include "Failure.h"

#include "StandardOutput.h"

#include "output/AtomicFile.h"
#include "output/MidiDevice.h"
#include "output/Notation.h"
#include "output/Playback.h"
#include "output/Render.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace varto::cli {

namespace {

// Ctrl+C (and Ctrl+\\), termination requests and the end of the terminal's session are blocked
// in every thread (the threads that FluidSynth and JACK start inherit the mask) and taken by the
// playback's wait, which sleeps until the chord time is over or one of them comes: no polling,
// and a stop as soon as the key is pressed. Each of them ends the command the same way: the
// device silenced, no file left behind.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterruptSignals)
        sigaddset(&set, signal);
    return set;
}

void BlockInterrupts() {
    const sigset_t set = InterruptSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Waits up to `ms` for an interrupt; true when one came.
bool WaitForInterrupt(std::uint32_t ms) {
    const sigset_t set = InterruptSignals();
    timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    return sigtimedwait(&set, nullptr, &timeout) > 0;
}

bool InterruptPending() {
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : kInterruptSignals)
        if (sigismember(&pending, signal) == 1)
            return true;
    return false;
}

// Four numbers "S,A,T,B", each within [low, high].
CLI::Validator FourVoices(int low, int high) {
    const std::string what =
        "four numbers S,A,T,B, each " + std::to_string(low) + ".." + std::to_string(high);
    return CLI::Validator(
        [low, high, what](std::string& text) -> std::string {
            std::vector<int> values;
            std::stringstream in(text);
            std::string item;
            while (std::getline(in, item, ',')) {
                const std::optional<std::string> digits = NormalizeDecimal(item);
                if (!digits || digits->size() > 3)
                    return what;
                const int value = std::stoi(*digits);
                if (value < low || value > high)
                    return what;
                values.push_back(value);
            }
            if (values.size() != 4 || text.empty() || text.back() == ',')
                return what;
            return {};
        },
        "S,A,T,B");
}

std::vector<int> ParseFour(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::stoi(item));
    return values;
}

} // namespace

std::string FourTimes(int n) {
    const std::string one = std::to_string(n);
    return one + ',' + one + ',' + one + ',' + one;
}

void AddPlaybackOptions(CLI::App& cmd, CPlayOptions& o) {
    AddGenerateOptions(cmd, o.generate);
    cmd.add_option("--tempo", o.tempo, "Tempo; one chord lasts 1000 / tempo * 60 ms")
        ->check(RangeOf(kTempoSetting))
        ->capture_default_str();
    cmd.add_option("--programs", o.programs,
                   "Instruments of soprano, alto, tenor and bass (General MIDI 1..128)")
        ->check(FourVoices(kProgramSetting.low + 1, kProgramSetting.high + 1))
        ->capture_default_str();
    cmd.add_option("--velocities", o.velocities,
                   "Note-on velocities of soprano, alto, tenor and bass (1..127)")
        ->check(FourVoices(kVelocitySetting.low, kVelocitySetting.high))
        ->capture_default_str();
}

// The command line names the voices from the top (S,A,T,B); the playback counts from the bass.
CVoiceSettings VoiceSettings(const CPlayOptions& o) {
    const std::vector<int> programs = ParseFour(o.programs);
    const std::vector<int> velocities = ParseFour(o.velocities);
    CVoiceSettings s;
    for (int v = 0; v < 4; ++v) {
        s.programs[v] = programs[static_cast<std::size_t>(3 - v)] - 1; // sent as number - 1
        s.velocities[v] = velocities[static_cast<std::size_t>(3 - v)];
    }
    s.tempo = o.tempo;
    return s;
}

namespace {

void RunDevices() {
    const std::vector<std::string> names = MidiSystem().List();
    for (std::size_t i = 0; i < names.size(); ++i)
        std::cout << i << ": " << names[i] << '\n';
    std::cout.flush();
}

void RunPlay(const CPlayOptions& o) {
    BlockInterrupts();
    // A closed pipe on stdout must not end the program with notes still sounding on a port.
    std::signal(SIGPIPE, SIG_IGN);
    const CVoiceSettings voices = VoiceSettings(o);

    std::string reason;
    std::unique_ptr<CMidiOut> out = MidiSystem().Open(o.device, reason);
    if (!out)
        Fail("cannot open device " + std::to_string(o.device) + ": " + reason);

    const std::uint32_t first = FirstSeed(o.generate);
    bool interrupted = false;
    // Where the device stopped taking messages: the first chord that found it gone (1-based),
    // in the exercise n (0-based), and the exercise's length.
    int lostChord = 0, lostExercise = 0, lostOf = 0;
    for (int n = 0; n < o.generate.count && !interrupted; ++n) {
        const CComposition c = Compose(o.generate, first + static_cast<std::uint32_t>(n));
        const std::vector<CChord>& chords = c.core.m_progression;
        const std::string text = BuildSequenceText(chords).text;

        bool stop = false;
        CPlaybackHooks hooks;
        // Each symbol is printed as its chord starts to sound, so the line grows with the music.
        hooks.chordStarted = [&](int i) {
            const std::string symbol =
                BuildSequenceText(&chords[static_cast<std::size_t>(i)], 1).text;
            std::cout << (i ? " - " : "") << symbol << std::flush;
            if (!lostChord && out->Lost()) {
                lostChord = i + 1;
                lostExercise = n;
                lostOf = static_cast<int>(chords.size());
            }
        };
        hooks.wait = [&](std::uint32_t ms) {
            if (WaitForInterrupt(ms))
                stop = true; // the playback resets the device at once and ends
        };
        PlayProgression(*out, chords, text, voices, stop, hooks);
        std::cout << '\n' << std::flush;
        interrupted = stop;
        if (!lostChord && !interrupted && out->Lost()) { // during the last chord
            lostChord = lostOf = static_cast<int>(chords.size());
            lostExercise = n;
        }
    }
    out.reset(); // closes the device: nothing is left sounding
    if (interrupted)
        std::exit(kExitInterrupted);
    if (lostChord) {
        std::string where = "chord " + std::to_string(lostChord) + " of " + std::to_string(lostOf);
        if (o.generate.count > 1)
            where += " of exercise " + std::to_string(lostExercise + 1);
        std::cerr << "varto-cli: device " << o.device << " stopped taking messages at " << where
                  << '\n';
        std::exit(FinishStandardOutput(kExitOutputFailed));
    }
}

void RunRender(const CPlayOptions& o) {
    BlockInterrupts();
    if (o.generate.count != 1)
        Fail("--count: render writes one progression (leave --count at 1)");
    const CComposition c = Compose(o.generate, FirstSeed(o.generate));
    std::string reason;
    bool writeFailed = false;
    if (!RenderProgressionToWav(c.core.m_progression, VoiceSettings(o), o.output, reason,
                                InterruptPending, 0, &writeFailed)) {
        if (InterruptPending())
            Fail("interrupted; nothing written", kExitInterrupted);
        if (writeFailed && IsStandardOutputPath(o.output))
            Fail(reason, kExitOutputFailed); // "cannot write to standard output: why"
        Fail("cannot render " + o.output + ": " + reason);
    }
}

} // namespace

void AddPlayCommands(CLI::App& app) {
    app.add_subcommand("devices", "List the MIDI output devices, numbered for --device")
        ->callback(RunDevices);

    auto play = std::make_shared<CPlayOptions>();
    CLI::App* playCmd =
        app.add_subcommand("play", "Compose a progression and play it, printing each chord");
    AddPlaybackOptions(*playCmd, *play);
    playCmd->add_option("--device", play->device, "Output device, as `devices` numbers them")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    playCmd->callback([play] { RunPlay(*play); });

    auto render = std::make_shared<CPlayOptions>();
    CLI::App* renderCmd = app.add_subcommand(
        "render", "Compose a progression and render it through the built-in synthesizer");
    AddPlaybackOptions(*renderCmd, *render);
    renderCmd->add_option("-o,--output", render->output, "The WAV file to write")->required();
    renderCmd->callback([render] { RunRender(*render); });
}

} // namespace varto::cli
