// The findings in words, as the command line prints them and the window lists them:
// "bar 3, beat 1 → 2, tenor–soprano: consecutive fifths G3–D5 → A3–E5".
#pragma once

#include "checker/Checker.h"

#include <string>

namespace varto {

enum class ECheckLanguage { kEnglish, kRussian };

// The voice's name: "bass" .. "soprano", "бас" .. "сопрано".
const char* VoiceName(int voice, ECheckLanguage language);

// The written name of a vertical's note: as the file spells it, else from the degree the voice
// sings in the key ("G#4", "Bb3").
std::string VerticalNoteName(const CCheckResult& result, int vertical, int voice);

// "bar 3, beat 1 → 2" (or "→ bar 4, beat 1" across the bar line).
std::string FindingPlace(const CCheckResult& result, const CFinding& finding,
                         ECheckLanguage language);
// The finding's rule name or its particular kind: "consecutive fifths", "hidden octaves".
std::string FindingName(const CCheckResult& result, const CFinding& finding,
                        ECheckLanguage language);
// The whole line.
std::string FindingText(const CCheckResult& result, const CFinding& finding,
                        ECheckLanguage language);

// The chord's symbol in degree notation, "?" for a vertical that is not a chord of the course.
std::string ChordSymbol(const CCheckResult& result, int vertical,
                        ECheckLanguage language = ECheckLanguage::kEnglish);

// Real music turning to a close key: the key named where the chords begin to be read in
// another key than the chord's before ("A dur" at a stretch's first chord, the main key at the
// chord after it); empty elsewhere.
std::string KeyChangeAt(const CCheckResult& result, int vertical);
// The chord's key where it is not the main key; empty for the main key's chords.
std::string ChordKey(const CCheckResult& result, int vertical);
// The pivot where the key changes: the chord as the key before names it, where it names it
// as a chord of the course ("IV6/5" at bwv323's turn to A dur); empty elsewhere.
std::string PivotAt(const CCheckResult& result, int vertical);
// The chord as the chord line shows it: its symbol, after the key where the key changes, and
// the pivot's meaning in the key before ("IV6/5 = A dur: II6/5").
// "IV6/5 = A dur: " where the music turns to a close key at the vertical, or back: the pivot as
// the key before names it, and the key; empty elsewhere.
std::string KeyPrefixAt(const CCheckResult& result, int vertical);
std::string ChordLineSymbol(const CCheckResult& result, int vertical,
                            ECheckLanguage language = ECheckLanguage::kEnglish);

// "12 chords, 3 errors (consecutive intervals 2, bass motion 1), 1 remark (doubled fifth 1);
// 75 points, mark 3"; in Russian with the plurals of Russian: "12 аккордов, 3 ошибки (...)".
// Remarks are said only when there are some.
std::string SummaryText(const CCheckResult& result, ECheckLanguage language);

// What the rule the finding breaks asks, in a student's words ("let at least one voice move
// against the others or hold"); empty for the findings that say it themselves.
std::string FindingAdvice(const CFinding& finding, ECheckLanguage language);

// A reader's one-line reason for refusing a file, in the language: "an empty file", "пустой
// файл"; what follows the reason's words (a file's name, the system's reason) is kept.
std::string ReaderErrorText(const std::string& error, ECheckLanguage language);

// "5 ошибок", "3 ошибки", "1 ошибка": a number with the Russian word of its plural form.
std::string CountText(int n, const char* one, const char* few, const char* many);

} // namespace varto
