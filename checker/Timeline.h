// The notes of a file on one clock, by line (a voice of a staff, a track), from which the
// readers make the verticals. Internal to the readers.
#pragma once

#include "checker/Work.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varto {

struct CTimedNote {
    std::int64_t start = 0, end = 0;
    int line = 0;
    CReadNote note;
    bool tiedFromBefore = false; // continues a note of the same line by a tie
    bool fermata = false;        // a phrase ends on it
};

struct CTimedRest {
    std::int64_t start = 0, end = 0;
    int line = 0;
};

struct CTimedText {
    std::int64_t at = 0;
    std::string text;
};

struct CBarStart {
    std::int64_t start = 0;
    int number = 1;
};

struct CTimeline {
    int lines = 0; // lines in score order, the top one first
    std::vector<CTimedNote> notes;
    std::vector<CTimedRest> rests;
    std::vector<CTimedText> symbols; // chord symbols written at onsets
    std::vector<CBarStart> bars;     // in order; empty: bars of `beatsPerBar` beats from 0
    std::int64_t ticksPerBeat = 1;
    int beatsPerBar = 2;
    // Onsets closer than this are one chord (a chord played in on a keyboard is never exactly
    // together); 0 for written scores.
    std::int64_t tolerance = 0;
};

// False, with the reason, when the timeline holds more than a work may (Readers.h): too many
// lines (`lineWord` names them: "voices", "tracks"), notes or beats.
bool TimelineWithinLimits(const CTimeline& timeline, const char* lineWord, std::string& error);

// The bar of a tick as the file numbers it, and the beat within the bar: a pickup bar shorter
// than a whole bar ends on the bar's last beat (a one-beat pickup in 4/4 is on beat 4), and a
// bar the file writes in two parts under one number ("4", "4a") counts its beats on.
void BarAndBeat(const CTimeline& timeline, std::int64_t tick, int& bar, int& beat);

// The verticals of the timeline, with the findings of the reading, appended to `work`.
void AssembleVerticals(CTimeline& timeline, CReadWork& work);

} // namespace varto
