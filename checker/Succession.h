// Judging one succession of a student's work: the rulebook's rules where they read a student's
// writing as a textbook does, and the checker's own reading of the rules on consecutive and
// hidden intervals, on voices that all go one way and on the six-four chord, where the
// composer's rulebook is stricter than the course (it refuses what it never needs to write).
// Internal to the checker.
#pragma once

#include "checker/Work.h"

#include <vector>

namespace varto {

struct CSuccession {
    const CVertical* previous;
    const CVertical* current;
    const CVertical* next; // the vertical after `current`, null at the end or when incomplete
    const CRecognised* previousChord;
    const CRecognised* currentChord;
    const CRecognised* nextChord;
    int index;       // of `current` among the verticals
    bool minor;      // the key's mode
    bool strongBeat; // `current` falls on the first beat of a bar
    bool last;       // `current` ends the work
    bool strict;     // the strict style judges too
    // Real music with its non-chord tones, judged by the rulebook: overlapping voices and all
    // voices one way are its licences, remarks rather than errors.
    bool licences = false;
    // `previous` opens a phrase (the work, or the chord after a fermata): an upbeat.
    bool phraseOpening = false;
};

// In real music: voice `v` falls a step from its note in `vertical` to the first note it
// strikes after it, within the beat or at the beat of `next` (the seventh it sings resolved
// there, though the note at `next` is read as a passing note).
bool FallsAStepWithinTheBeat(const CVertical& vertical, const CVertical& next, int v);

// Appends every finding of the succession into `current`: one a rule and a pair of voices.
void JudgeSuccession(const CSuccession& s, std::vector<CFinding>& out);

} // namespace varto
