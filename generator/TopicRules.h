// Which chords each topic of the course admits, and which chord marks a topic.
//
// The topic index is the 0-based position in the topic list: 0 "1 - Главные трезвучия" ..
// 11 "12 - Полная диатоника". Each topic admits everything the topics before it admit.
#pragma once

#include "model/Chord.h"
#include "model/Language.h"

#include <cstdint>

namespace varto {

inline constexpr int kTopicCount = 12;

// The topics by what they are about, as indices of the list below.
inline constexpr int kTopicPrincipalTriads = 0;
inline constexpr int kTopicSixthChords = 1;
inline constexpr int kTopicSixFourChords = 2;
inline constexpr int kTopicDominantSeventh = 3;
inline constexpr int kTopicDominantSeventhInversions = 4;
inline constexpr int kTopicSupertonic = 5;
inline constexpr int kTopicHarmonicMajor = 6; // a topic of the major mode
inline constexpr int kTopicSubmediant = 7;
inline constexpr int kTopicSupertonicSeventh = 8;
inline constexpr int kTopicLeadingToneSeventh = 9;
inline constexpr int kTopicNinthChords = 10;
inline constexpr int kTopicFullDiatonic = 11; // the added tones come with it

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
// The same in English, as the window's English translation names them.
inline constexpr const char* kTopicNamesEnglish[kTopicCount] = {
    "1 - Principal triads",
    "2 - Sixth chords of the principal triads",
    "3 - Passing and auxiliary six-four chords",
    "4 - The dominant seventh chord",
    "5 - Inversions of the dominant seventh chord",
    "6 - The supertonic triad and its inversions",
    "7 - Harmonic major",
    "8 - The submediant triad and its inversions",
    "9 - The supertonic seventh chord and its inversions",
    "10 - The leading-tone seventh chord and its inversions",
    "11 - Ninth chords of the dominant and the supertonic",
    "12 - Full diatonic harmony",
};
// The topic's name in the language; the index is clamped to 0..11.
inline const char* TopicName(int topic, ELanguage language) {
    const int i = topic < 0 ? 0 : topic >= kTopicCount ? kTopicCount - 1 : topic;
    return language == ELanguage::English ? kTopicNamesEnglish[i] : kTopicNames[i];
}

// True when the chord may appear anywhere in a progression of the topic.
bool IsAllowedInTopic(const CChord& chord, std::int16_t topic);

// True when this one chord is a chord that the topic is about (the topic feature check asks it
// of every chord of a progression). A topic outside 0..11 is marked by no chord.
bool MarksTopic(const CChord& chord, int topic);

} // namespace varto
