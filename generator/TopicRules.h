// Which chords each topic of the course admits, and which chord marks a topic.
//
// The topic index is the 0-based position in the topic list: 0 "1 - Главные трезвучия" ..
// 11 "12 - Полная диатоника". Each topic admits everything the topics before it admit.
#pragma once

#include "model/Chord.h"

#include <cstdint>

namespace varto {

inline constexpr int kTopicCount = 12;

// True when the chord may appear anywhere in a progression of the topic.
bool IsAllowedInTopic(const CChord& chord, std::int16_t topic);

// True when this one chord is a chord that the topic is about (the topic feature check asks it
// of every chord of a progression). A topic outside 0..11 is marked by no chord.
bool MarksTopic(const CChord& chord, int topic);

} // namespace varto
