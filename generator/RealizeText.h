// The solver's words for the user: why a line has no realisation, and where, in English or in
// Russian ("no realisation: chord 3 (bass F#3) cannot follow chord 2 (bass C3), the bass C3 ->
// F#3 (a tritone up): ..."). The command line and the window say the same.
#pragma once

#include "generator/Realizer.h"
#include "model/Language.h"

#include <string>
#include <vector>

namespace varto {

// What the line gave at one position, as the user wrote it.
struct CGivenText {
    std::string token; // "C3", "A2:6", "IV6"
    int voice = -1;    // the voice it gives (0 bass, 3 soprano), -1 for a symbol
};

// A MIDI note by its name and octave, C4 middle C, sharps and flats as the key list writes them
// at C: "C4", "F#3", "Bb2".
std::string MidiNoteName(int midi);

// The given line of a request as text: each position's given bass or soprano note ("C3"), or
// "?" where the request gives a symbol rather than a note.
std::vector<CGivenText> GivenTexts(const CRealizeRequest& request);

// The one line that says why there is no realisation, at the first place where every choice
// fails. `tried` are the symbols of the failure's tried chords as the notation writes them
// ("V7", "VI"; output/Notation.h, which this layer does not reach); `keyName` names the tonic
// as the user gave it ("Es").
std::string RealizeFailureText(const CRealizeFailure& failure,
                               const std::vector<std::string>& tried,
                               const std::vector<CGivenText>& given, const CRealizeRequest& request,
                               const std::string& keyName, ELanguage language);

} // namespace varto
