// The nlohmann tree that `generate --format json` once built for each exercise: the reference
// its direct writer is checked and measured against.
#pragma once

#include "Options.h"

#include "generator/HarmonyCore.h"
#include "output/Notation.h"

#include <nlohmann/json.hpp>

#include <string>

namespace varto::cli::test {

using Json = nlohmann::ordered_json;

// The tree the command used to build for each exercise, kept as the reference.
template <typename T, std::size_t N> Json TreeArray(const T (&values)[N]) {
    Json a = Json::array();
    for (const T& v : values)
        a.push_back(v);
    return a;
}

inline Json TreeChord(const CChord& c) {
    Json notes = Json::array();
    for (short v = 0; v < 4; ++v)
        notes.push_back(c.GetNote(v));
    return Json{
        {"symbol", BuildSequenceText(&c, 1).text},
        {"root", c.m_root},
        {"size", c.m_size},
        {"inversion", c.m_inversion},
        {"extra", c.m_extra},
        {"melody", c.m_melody},
        {"spacing", c.m_spacing},
        {"omit", TreeArray(c.m_omit)},
        {"doubled", TreeArray(c.m_doubled)},
        {"tones", TreeArray(c.m_tones)},
        {"voiceDegree", TreeArray(c.m_voiceDegree)},
        {"scale", TreeArray(c.m_scale)},
        {"tonic", c.m_tonic},
        {"minor", c.m_minor},
        {"notes", notes},
    };
}

inline Json TreeComposition(const CComposition& c, const std::string& text) {
    const CHarmonyCore& core = c.core;
    Json chords = Json::array();
    for (const CChord& chord : core.m_progression)
        chords.push_back(TreeChord(chord));
    return Json{
        {"settings",
         {{"topic", core.m_nTopic + 1},
          {"key", c.keyName},
          {"mode", core.m_nMode ? "moll" : "dur"},
          {"meter", MeterName(core.m_nMeter)},
          {"length", core.m_nLength},
          {"style", StyleName(core.m_nStyle)},
          {"seed", c.seed}}},
        {"text", text},
        {"attempts", c.result.attempts},
        {"chords", chords},
    };
}

} // namespace varto::cli::test
