#include "output/Backends.h"

#include <cstdio>
#include <filesystem>

namespace varto::detail {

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
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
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
