// Worksheets: a set of exercises printed for a class, and its answer key (drawn by
// engrave/Worksheet.h). These are the sheet's data, and the way a program without Qt of its own
// (varto-cli) reaches the drawing: the module `varto-print`, loaded at its first use.
//
// What the student's sheet gives, by kind:
//   dictation  empty grand staves (clefs, key, meter, bar lines) and a line for the symbols;
//   bass       the bass with its degree symbols; the student writes the upper voices;
//   soprano    the melody, and a line for the symbols;
//   degrees    the symbols; the student writes all four voices.
// The answer key writes every exercise in full, with its symbols.
#pragma once

#include "model/Chord.h"
#include "model/Language.h"
#include "output/Score.h"
#include "output/Spelling.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varto {

enum class EWorksheetKind { Dictation, Bass, Soprano, Degrees };

// "dictation", "bass", "soprano", "degrees"; false for another name.
bool WorksheetKindNamed(const std::string& name, EWorksheetKind& kind);
// The names, in that order.
std::vector<std::string> WorksheetKindNames();

struct CWorksheetExercise {
    std::vector<CChord> chords;
    const CKeySpelling* key = nullptr; // as written; null: the chords' key, fewer accidentals
    int meter = 0;                     // 0 2/4, 1 3/4, 2 4/4
    std::optional<std::uint32_t> seed; // the seed that composes it again, when it is known
};

// A sheet's code from the seeds of its exercises and its kind: six letters and digits that tell
// nothing of the seeds.
std::string WorksheetCode(const std::vector<std::uint32_t>& seeds, EWorksheetKind kind);

struct CWorksheet {
    EWorksheetKind kind = EWorksheetKind::Dictation;
    std::string title;     // UTF-8; empty: "Varto"
    std::string topicName; // as the topic list shows it, in the sheet's language
    // The language of the page's own texts: the task, "Ответы", the page numbers.
    ELanguage language = ELanguage::Russian;
    std::string task;    // the line under the topic; empty: what the kind asks of the student
    bool letter = false; // US Letter rather than A4
    // The sheet's code, printed on the student's sheet and on its key alike so that the teacher
    // can match them; empty for none. The seeds, from which `generate` gives the answers, are
    // printed on the key only.
    std::string code;
    std::vector<CWorksheetExercise> exercises;
};

// What `varto-print` exports, as `varto_print_api`: the sheet (or with `answers` its key) as a
// PDF file, written atomically; false with the reason when it cannot be written. It draws on
// Qt's offscreen platform unless QT_QPA_PLATFORM names another, so it needs no display.
struct CPrintApi {
    bool (*writeWorksheetPdf)(const CWorksheet& sheet, const std::string& path, bool answers,
                              std::string& error);
    // One score as a PNG image or an SVG drawing, as the suffix of `path` says.
    bool (*writeScoreImage)(const CScore& score, const std::string& path, std::string& error);
};

// The module, loaded at the first call; null with the reason when it cannot be loaded (a build
// without Qt has none).
const CPrintApi* PrintModule(std::string& reason);

} // namespace varto
