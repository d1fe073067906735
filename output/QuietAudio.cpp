#include "output/Backends.h"

#include <mutex>

#ifdef VARTO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef VARTO_HAVE_JACK
#include <jack/jack.h>
#endif

namespace varto::detail {

namespace {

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
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Varto probe", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
#else
    return false;
#endif
}

} // namespace varto::detail
