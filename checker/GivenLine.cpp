/*
 * Reads a file into verticals, settles its key and meter, then gathers the lowest and highest
 * notes of the sounding verticals side by side, so that the voice can be chosen after the pass.
 */
#include "checker/GivenLine.h"

#include "checker/Readers.h"

#include <algorithm>

namespace varto {

bool ReadGivenLine(const std::string& path, const CWorkSettings& settings, int voice,
                   CGivenLine& out, std::string& error) {
    CReadWork work;
    if (!ReadWorkFile(path, work, error))
        return false;
    out.key = SettleKeyAndMeter(work, settings);
    std::vector<int> low, high;
    for (const CVertical& v : work.verticals) {
        const int lo = v.lowest.midi >= 0 ? v.lowest.midi : v.Complete() ? v.notes[0].midi : -1;
        const int hi = v.highest.midi >= 0 ? v.highest.midi : v.Complete() ? v.notes[3].midi : -1;
        if (lo < 0)
            continue; // a rest: no chord
        low.push_back(lo);
        high.push_back(hi);
    }
    if (low.empty()) {
        error = "no notes";
        return false;
    }
    // The upper median of the lowest notes decides, so a stray low note does not: 55 57 62 64
    // gives 62, not below 60, hence the soprano.
    if (voice < 0) {
        std::vector<int> sorted = low;
        std::sort(sorted.begin(), sorted.end());
        voice = sorted[sorted.size() / 2] < 60 ? 0 : 3;
    }
    out.voice = voice == 0 ? 0 : 3;
    out.notes = out.voice == 0 ? low : high;
    out.beatsPerBar = std::clamp(work.beatsPerBar.value_or(2), 2, 4);
    return true;
}

} // namespace varto
