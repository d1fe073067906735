// Which chords each topic of the course admits, and which chord marks a topic.
//
// The topic index is the 0-based position in the topic list: 0 "1 - Главные трезвучия" ..
// 11 "12 - Полная диатоника". Each topic admits everything the topics before it admit.
#pragma once

#include "model/Chord.h"

#include <cstdint>

namespace varto {

inline constexpr int kTopicCount = 12;

// The topics as the topic list shows them (UTF-8).
inline constexpr const char* kTopicNames[kTopicCount] = {
    "1 - Главные трезвучия",
    "2 - Секстаккорды главных трезвучий",
    "3 - Проходящие и вспомогательные квартсекстаккорды",
    "4 - Основной доминантсептаккорд",
    "5 - Обращения доминантсептаккорда",
    "6 - Трезвучие с обращениями II ступени",
    "7 - Гармонический мажор",
    "8 - Трезвучие с обращениями VI ступени",
    "9 - Септаккорд с обращениями II ступени",
    "10 - Септаккорд с обращениями VII ступени",
    "11 - Нонаккорд доминанты и II ступени",
    "12 - Полная диатоника",
};

// True when the chord may appear anywhere in a progression of the topic.
bool IsAllowedInTopic(const CChord& chord, std::int16_t topic);

// True when this one chord is a chord that the topic is about (the topic feature check asks it
// of every chord of a progression). A topic outside 0..11 is marked by no chord.
bool MarksTopic(const CChord& chord, int topic);

} // namespace varto
