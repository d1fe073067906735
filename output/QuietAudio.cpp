#include "output/Backends.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#ifdef VARTO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef VARTO_HAVE_JACK
#include <jack/jack.h>
#endif

namespace varto::detail {

namespace {

#ifdef VARTO_HAVE_JACK
// How long a JACK server may take to answer the probe: a healthy one answers within some tens
// of milliseconds, a busy machine may take a good part of a second.
constexpr std::chrono::milliseconds kJackProbeLimit{2000};
#endif

#ifdef VARTO_HAVE_ALSA
// alsa-lib reports every failed open on stderr ("ALSA lib seq_hw.c: ... failed"); a machine
// without a sound card is no error for us, and a real failure is reported by the caller.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

#ifdef VARTO_HAVE_JACK
// libjack prints "Cannot connect to server socket" and the like whenever no server runs.
void SilentJackMessage(const char*) {}
#endif

} // namespace

void QuietAudioLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Varto never starts a JACK server: not for its own clients, and not for those that
        // FluidSynth's JACK driver makes, whose options we do not choose. libjack reads this
        // before it would start one.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
#ifdef VARTO_HAVE_ALSA
        snd_lib_error_set_handler(SilentAlsaError);
#endif
#ifdef VARTO_HAVE_JACK
        jack_set_error_function(SilentJackMessage);
        jack_set_info_function(SilentJackMessage);
#endif
    });
}

bool AlsaSequencerAvailable() {
#ifdef VARTO_HAVE_ALSA
    QuietAudioLibraries();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
        return false;
    snd_seq_close(seq);
    return true;
#else
    return false; // without alsa-lib of our own we cannot ask quietly
#endif
}

bool JackServerRunning() {
#ifdef VARTO_HAVE_JACK
    QuietAudioLibraries();
    // A server that does not answer (stopped with SIGSTOP, or stuck) holds jack_client_open for
    // ever. The probe runs in a thread of its own; one that has not answered in time is left
    // to finish on its own, and the server counts as absent.
    struct CProbe {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool running = false;
    };
    const auto probe = std::make_shared<CProbe>();
    try {
        std::thread([probe] {
            jack_status_t status{};
            jack_client_t* client = jack_client_open("Varto probe", JackNoStartServer, &status);
            if (client)
                jack_client_close(client);
            const std::lock_guard lock(probe->mutex);
            probe->done = true;
            probe->running = client != nullptr;
            probe->answered.notify_all();
        }).detach();
    } catch (...) {
        return false; // no thread to ask with
    }
    std::unique_lock lock(probe->mutex);
    probe->answered.wait_for(lock, kJackProbeLimit, [&] { return probe->done; });
    return probe->running;
#else
    return false;
#endif
}

} // namespace varto::detail
