// `varto-cli devices`, `play` and `render`: the commands that reach the MIDI outputs.
#pragma once

#include "Options.h"
#include "output/VoiceSettings.h"

#include <CLI/CLI.hpp>

#include <string>

namespace varto::cli {

void AddPlayCommands(CLI::App& app);

// "n,n,n,n": the same number for all four voices.
std::string FourTimes(int n);

// The options of every command that plays an exercise: the exercise's, the device, the voices
// and the tempo.
struct CPlayOptions {
    CGenerateOptions generate;
    int device = 0;
    int tempo = kTempoSetting.initial;
    // As the instrument lists number them (program + 1): 57 Trumpet.
    std::string programs = FourTimes(kProgramSetting.initial + 1);
    std::string velocities = FourTimes(kVelocitySetting.initial);
    std::string output;
};

// The generate options, --tempo, --programs and --velocities.
void AddPlaybackOptions(CLI::App& cmd, CPlayOptions& options);
// The voices as the options give them: S,A,T,B on the command line, bass first here.
CVoiceSettings VoiceSettings(const CPlayOptions& options);

} // namespace varto::cli
