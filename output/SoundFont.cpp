#include "output/Backends.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace varto::detail {

namespace {

// A SoundFont is a RIFF file of form "sfbk" (SoundFont 2, and SoundFont 3 with compressed
// samples). FluidSynth's loader reports a file that is empty, cut short or something else
// entirely by printing to the terminal itself; such a file is refused here first, with a reason.
bool LooksLikeSoundFont(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() == 0) {
        why = "the file is empty";
        return false;
    }
    if (in.gcount() < 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        (std::memcmp(head + 8, "sfbk", 4) != 0 && std::memcmp(head + 8, "DLS ", 4) != 0)) {
        why = "it is not a SoundFont file";
        return false;
    }
    const std::uint64_t riffSize = std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8 |
                                   std::uint64_t{head[6]} << 16 | std::uint64_t{head[7]} << 24;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < riffSize + 8) {
        why = "the file is cut short";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> SoundFontCandidates(const char* userSetting,
                                             const std::string& fluidDefault) {
    // A SoundFont the user named is the one wanted: if it is missing, that is the error to
    // report, not a reason to play with another.
    if (userSetting && *userSetting)
        return {userSetting};
    std::vector<std::string> list;
    if (!fluidDefault.empty())
        list.push_back(fluidDefault);
    for (const char* path : {
             "/usr/share/sounds/sf3/default-GM.sf3",
             "/usr/share/sounds/sf2/default-GM.sf2",
             "/usr/share/soundfonts/default.sf2",
             "/usr/share/sounds/sf2/FluidR3_GM.sf2",
             "/usr/share/soundfonts/FluidR3_GM.sf2",
             "/usr/share/sounds/sf2/TimGM6mb.sf2",
             "/usr/share/soundfonts/TimGM6mb.sf2",
         })
        list.emplace_back(path);
    return list;
}

std::string FindSoundFont(const std::vector<std::string>& candidates, std::string& reason) {
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) // follows the alternatives' links
            continue;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            continue;
        std::fclose(f);
        std::string why;
        if (LooksLikeSoundFont(path, why))
            return path;
        if (candidates.size() == 1) {
            reason = "the SoundFont " + path + " (VARTO_SOUNDFONT) cannot be loaded: " + why;
            return {};
        }
    }
    if (candidates.size() == 1)
        reason = "the SoundFont " + candidates.front() + " (VARTO_SOUNDFONT) cannot be read";
    else
        reason = "no General MIDI SoundFont found; install fluid-soundfont-gm or "
                 "timgm6mb-soundfont, or name one in VARTO_SOUNDFONT";
    return {};
}

} // namespace varto::detail
