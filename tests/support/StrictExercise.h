// A strict exercise for the tests: the core set to a topic, key, mode, meter and length in the
// strict style, and the progression it composes from a seed.
#pragma once

#include "generator/HarmonyCore.h"
#include "model/Random.h"

#include <cstdint>
#include <vector>

namespace varto::test {

inline CHarmonyCore StrictCore(int topic, int key, int mode, int meter, int length) {
    CHarmonyCore core;
    core.m_nStyle = kStyleStrict;
    core.m_nTopic = topic;
    core.m_nKey = key;
    core.m_nMode = mode;
    core.m_nMeter = meter;
    core.m_nLength = static_cast<std::int16_t>(length);
    return core;
}

inline std::vector<CChord> ComposeStrict(int topic, int key, int mode, int meter, int length,
                                         std::uint32_t seed) {
    CHarmonyCore core = StrictCore(topic, key, mode, meter, length);
    Srand(seed);
    core.ComposeProgression();
    return core.m_progression;
}

} // namespace varto::test
