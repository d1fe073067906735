#include "output/SynthDevice.h"

#include "output/Backends.h"

#include <cstdlib>
#include <mutex>

namespace varto::detail {

namespace {

std::mutex g_logMutex;
std::string g_lastFluidError;

void CaptureFluidLog(int level, const char* message, void*) {
    if (level > FLUID_WARN || !message)
        return; // information and debugging chatter
    const std::lock_guard lock(g_logMutex);
    g_lastFluidError = message;
}

void InstallFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, CaptureFluidLog, nullptr);
    });
}

std::string SettingText(fluid_settings_t* settings, const char* name) {
    char* value = nullptr;
    std::string text;
    if (fluid_settings_dupstr(settings, name, &value) == FLUID_OK && value)
        text = value;
    fluid_free(value);
    return text;
}

std::string WithDetail(std::string reason) {
    const std::string detail = TakeFluidError();
    if (!detail.empty())
        reason += " (" + detail + ")";
    return reason;
}

} // namespace

std::string TakeFluidError() {
    const std::lock_guard lock(g_logMutex);
    std::string e = std::move(g_lastFluidError);
    g_lastFluidError.clear();
    return e;
}

std::unique_ptr<CSynthOut> CSynthOut::Create(const COptions& options, std::string& reason) {
    InstallFluidLog();
    QuietAudioLibraries(); // FluidSynth's ALSA and JACK drivers use those libraries
    TakeFluidError();

    std::unique_ptr<CSynthOut> out(new CSynthOut);
    out->m_settings = new_fluid_settings();
    if (!out->m_settings) {
        reason = WithDetail("the synthesizer cannot start");
        return nullptr;
    }
    if (options.sampleRate > 0)
        fluid_settings_setnum(out->m_settings, "synth.sample-rate", options.sampleRate);
    // Load a preset's samples when a program change asks for it, not the whole SoundFont: a
    // compressed General MIDI font would otherwise be decoded whole into memory (some 200 MB)
    // for the four instruments an exercise uses.
    fluid_settings_setint(out->m_settings, "synth.dynamic-sample-loading", 1);

    std::string why;
    const std::string soundFont =
        FindSoundFont(SoundFontCandidates(std::getenv("VARTO_SOUNDFONT"),
                                          SettingText(out->m_settings, "synth.default-soundfont")),
                      why);
    if (soundFont.empty()) {
        reason = why;
        return nullptr;
    }

    out->m_synth = new_fluid_synth(out->m_settings);
    if (!out->m_synth) {
        reason = WithDetail("the synthesizer cannot start");
        return nullptr;
    }
    // Without the reset that would select program 0 on every channel and the drum kit on
    // channel 10: with dynamic sample loading each selection loads (and, in a compressed font,
    // decodes) the samples of its preset, which for a General MIDI font took a second and more
    // memory than the four instruments of a playback. The playback selects its programs itself.
    if (fluid_synth_sfload(out->m_synth, soundFont.c_str(), 0) == FLUID_FAILED) {
        reason = WithDetail("the SoundFont " + soundFont + " cannot be loaded");
        return nullptr;
    }

    if (options.audioDriver) {
        // Through JACK the synthesizer's outputs are connected to the speakers, as through any
        // other driver; unconnected ports would play into nothing.
        fluid_settings_setint(out->m_settings, "audio.jack.autoconnect", 1);
        const char* chosen = std::getenv("VARTO_AUDIO_DRIVER");
        if (chosen && *chosen)
            fluid_settings_setstr(out->m_settings, "audio.driver", chosen);
        out->m_driver = new_fluid_audio_driver(out->m_settings, out->m_synth);
        if (!out->m_driver) {
            // Every driver tried is named, so that the user knows what to set instead.
            std::string tried = SettingText(out->m_settings, "audio.driver");
            const std::string detail = TakeFluidError();
            // FluidSynth's default is ALSA; a desktop whose sound server has no ALSA bridge
            // still plays through the server's own driver. A driver the user chose is kept.
            if (!(chosen && *chosen)) {
                for (const char* other : {"pulseaudio", "sdl2"}) {
                    if (fluid_settings_setstr(out->m_settings, "audio.driver", other) != FLUID_OK)
                        continue; // not built into this FluidSynth
                    tried += std::string(", ") + other;
                    out->m_driver = new_fluid_audio_driver(out->m_settings, out->m_synth);
                    TakeFluidError();
                    if (out->m_driver)
                        break;
                }
            }
            if (!out->m_driver) {
                reason = "no audio output can be opened (" + std::string(kAudioDriversTriedText) +
                         tried + ")";
                if (!detail.empty())
                    reason += " (" + detail + ")";
                return nullptr;
            }
        }
    }
    return out;
}

CSynthOut::~CSynthOut() {
    // The driver calls into the synthesizer from its own thread: it goes first.
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

void CSynthOut::Send(std::uint32_t word) {
    const int status = static_cast<int>(word & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = static_cast<int>((word >> 8) & 0x7F);
    const int data2 = static_cast<int>((word >> 16) & 0x7F);
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_synth, channel, data1);
        break;
    case 0x90: // a note-on of velocity 0 is a note-off
        if (data2)
            fluid_synth_noteon(m_synth, channel, data1, data2);
        else
            fluid_synth_noteoff(m_synth, channel, data1);
        break;
    case 0xB0:
        fluid_synth_cc(m_synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(m_synth, channel, data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(m_synth, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

void CSynthOut::Reset() {
    // Not fluid_synth_system_reset: that would also forget the program changes.
    for (int channel = 0; channel < 16; ++channel)
        fluid_synth_all_sounds_off(m_synth, channel);
}

void CSynthOut::Render(std::int16_t* interleaved, int frames) {
    fluid_synth_write_s16(m_synth, frames, interleaved, 0, 2, interleaved, 1, 2);
}

double CSynthOut::SampleRate() const {
    double rate = 44100;
    fluid_settings_getnum(m_settings, "synth.sample-rate", &rate);
    return rate;
}

int CSynthOut::Program(int channel) const {
    int soundFont = 0, bank = 0, program = -1;
    if (fluid_synth_get_program(m_synth, channel, &soundFont, &bank, &program) != FLUID_OK)
        return -1;
    return program;
}

int CSynthOut::ActiveVoices() const {
    return fluid_synth_get_active_voice_count(m_synth);
}

std::unique_ptr<CMidiOut> OpenBuiltInSynth(std::string& reason) {
    return CSynthOut::Create({}, reason);
}

} // namespace varto::detail
