// The given line of an exercise file: one voice alone (the others empty) of a MusicXML or MIDI
// file, or one voice of a finished work, read for the solver to realise again; the file's key
// and meter with it. The command line's `realize FILE` and the window's "Решить..." read it so.
#pragma once

#include "checker/Recognition.h"
#include "checker/Work.h"

#include <string>
#include <vector>

namespace varto {

struct CGivenLine {
    int voice = 0;          // 0 the bass, 3 the soprano
    std::vector<int> notes; // MIDI notes, one a chord; a rest gives none
    CCheckKey key;          // the user's settings first, then the file's, else guessed
    int beatsPerBar = 2;    // 2..4
};

// Reads the line of `voice` (0 bass, 3 soprano; -1: by the register, a line whose middle note
// lies below middle C is a bass). False with the reader's error when the file cannot be read,
// or "no notes".
bool ReadGivenLine(const std::string& path, const CWorkSettings& settings, int voice,
                   CGivenLine& out, std::string& error);

} // namespace varto
