#include "checker/Checker.h"
#include "model/Degrees.h"

#include "checker/Reduction.h"
#include "checker/Succession.h"
#include "generator/StrictRules.h"
#include "generator/TopicRules.h"
#include "output/Notation.h"

#include <algorithm>
#include <memory>

namespace varto {

namespace {

CFinding Note(ECheck check, std::string text, std::string textRu) {
    CFinding f;
    f.check = check;
    f.text = std::move(text);
    f.textRu = std::move(textRu);
    return f;
}

const CVertical* LastComplete(const CReadWork& work) {
    for (auto it = work.verticals.rbegin(); it != work.verticals.rend(); ++it)
        if (it->Complete())
            return &*it;
    return nullptr;
}

bool SoundsPitchClass(const CVertical& v, int pc) {
    for (const CReadNote& n : v.notes)
        if (Mod12(n.midi) == pc)
            return true;
    return false;
}

// The vertical sounds the very notes of the one before: a chord held on, or struck again.
bool SameAsBefore(const std::vector<CVertical>& verticals, std::size_t i) {
    if (i == 0 || !verticals[i].Complete() || !verticals[i - 1].Complete())
        return false;
    for (int k = 0; k < 4; ++k)
        if (verticals[i - 1].notes[k].midi != verticals[i].notes[k].midi)
            return false;
    return true;
}

// The strict style judges the chords of the course and those built wrongly, which are named.
bool Judged(const CRecognised& r) {
    return IsNamedChord(r);
}

// Two chords of one harmony: the same root and kind in the same key, whatever their inversion.
bool OneHarmony(const CChord& a, const CChord& b) {
    return a.m_tonic == b.m_tonic && a.m_root == b.m_root && a.m_size == b.m_size;
}

} // namespace

CCheckKey SettleKeyAndMeter(CReadWork& work, const CWorkSettings& settings) {
    const CVertical* last = LastComplete(work);
    // The mode the last chord suggests for a tonic: a minor third above it.
    const auto lastSaysMinor = [&](int tonic) {
        return last && SoundsPitchClass(*last, Mod12(tonic + 3)) &&
               !SoundsPitchClass(*last, Mod12(tonic + 4));
    };
    CCheckKey key;
    if (settings.tonic) {
        bool minor = settings.minor.value_or(work.minor.value_or(false));
        if (!settings.minor && !work.minor) {
            minor = lastSaysMinor(*settings.tonic);
            work.findings.push_back(
                Note(ECheck::kKeyAssumed,
                     std::string("mode taken from the last chord: ") + (minor ? "moll" : "dur"),
                     std::string("лад взят по последнему аккорду: ") + (minor ? "moll" : "dur")));
        }
        key = KeyFromTonic(*settings.tonic, minor);
        // Keep the file's spelling of the tonic when it names the same key (Ges, not Fis).
        if (work.fifths) {
            const CCheckKey file = KeyFromSignature(*work.fifths, minor);
            if (file.tonic == key.tonic)
                key = file;
        }
    } else if (work.fifths) {
        bool minor = false;
        if (settings.minor) {
            minor = *settings.minor;
        } else if (work.minor) {
            minor = *work.minor;
        } else {
            // The signature names two keys; the last bass note tells which.
            const CCheckKey relative = KeyFromSignature(*work.fifths, true);
            minor = last && Mod12(last->notes[0].midi) == relative.tonic;
            work.findings.push_back(
                Note(ECheck::kKeyAssumed,
                     std::string("mode taken from the last chord: ") + (minor ? "moll" : "dur"),
                     std::string("лад взят по последнему аккорду: ") + (minor ? "moll" : "dur")));
        }
        key = KeyFromSignature(*work.fifths, minor);
    } else {
        const int tonic = last ? Mod12(last->notes[0].midi) : 0;
        const bool minor = settings.minor.value_or(lastSaysMinor(tonic));
        key = KeyFromTonic(tonic, minor);
        work.findings.push_back(
            Note(ECheck::kKeyAssumed, std::string("key taken from the last chord: ") + KeyName(key),
                 std::string("тональность взята по последнему аккорду: ") + KeyName(key)));
    }

    int beats = settings.beatsPerBar.value_or(work.beatsPerBar.value_or(0));
    if (beats <= 0) {
        beats = 2;
        work.findings.push_back(Note(ECheck::kKeyAssumed, "meter taken as 2/4", "метр принят 2/4"));
    }
    if (!work.beatsPerBar || *work.beatsPerBar != beats) {
        for (CVertical& v : work.verticals) {
            v.bar = v.beatIndex / beats + 1;
            v.beat = v.beatIndex % beats + 1;
        }
    }
    work.beatsPerBar = beats;
    return key;
}

int MarkForPoints(int points) {
    return points >= 95 ? 5 : points >= 80 ? 4 : points >= 60 ? 3 : 2;
}

CMark MarkFor(const std::vector<CFinding>& findings) {
    CMark m;
    int deducted = 0;
    for (const CFinding& f : findings) {
        const CCheckRow& row = CheckRow(f.check);
        ++m.counts[static_cast<std::size_t>(f.check)];
        if (IsError(row.severity)) {
            ++m.findings;
            deducted += SeverityPoints(row.severity);
        } else if (row.severity == ESeverity::kRemark) {
            ++m.remarks;
        }
    }
    m.points = std::max(0, 100 - deducted);
    m.mark = MarkForPoints(m.points);
    return m;
}

CCheckResult CheckWork(CReadWork work, const CCheckOptions& options) {
    CCheckResult r;
    r.strict = options.strict;
    bool figured = false, readsKeys = false;
    // The key and the meter settled, the tones against held notes read (each vertical in its
    // local key where `keyOfVertical` gives them), and the main key.
    const auto settle = [&](CReadWork& w, const std::vector<CCheckKey>* keyOfVertical) {
        CCheckKey key = SettleKeyAndMeter(w, options.settings);
        ReadTonesAgainstHeldNotes(w, key, keyOfVertical);
        // Real music is read with its non-chord tones; a student's exercise of one chord a
        // beat has none.
        figured = std::any_of(w.findings.begin(), w.findings.end(), [](const CFinding& f) {
            return f.check == ECheck::kNonChordTone || f.check == ECheck::kNonChordToneHandling;
        });
        // Real music, or music in phrases that fermatas close (a fermata with another phrase
        // after it), is read in its keys: the main key from the closing cadence, the stretches
        // in close keys from their own cadences. An exercise of one chord a beat, as Varto
        // writes it (a fermata on its last chord at most), stays in its one key.
        bool phrased = false;
        for (std::size_t i = 0; i + 1 < w.verticals.size() && !phrased; ++i)
            phrased = PhraseBreak(w.verticals[i], w.verticals[i + 1]);
        readsKeys = figured || phrased;
        if (readsKeys && !options.settings.tonic)
            if (const auto closing = KeyOfTheClosingCadence(w.verticals, key)) {
                w.findings.push_back(
                    Note(ECheck::kKeyAssumed,
                         std::string("key taken from the closing cadence: ") + KeyName(*closing) +
                             " (the signature's: " + KeyName(key) + ")",
                         std::string("тональность взята по заключительной каденции: ") +
                             KeyName(*closing) + " (по ключевым знакам: " + KeyName(key) + ")"));
                key = *closing;
            }
        return key;
    };
    r.key = settle(work, nullptr);
    r.beatsPerBar = work.beatsPerBar.value_or(2);
    r.work = std::move(work);
    const std::vector<CVertical>& verticals = r.work.verticals;

    // Name every chord in the main key, and find the stretches in a close key.
    const auto name = [&] {
        r.chords.assign(verticals.size(), {});
        for (std::size_t i = 0; i < verticals.size(); ++i)
            if (verticals[i].Complete())
                r.chords[i] = RecogniseChordWide(verticals[i].notes, r.key, verticals[i].symbol);
        r.stretches.clear();
        if (readsKeys)
            r.stretches = FindKeyStretches(verticals, r.chords, r.key, r.beatsPerBar);
    };
    name();
    // Real music was reduced to its chords beat by beat in the keys of its signature, before
    // its keys were known. Where a stretch is in a close key (or the main key is none of the
    // signature's), the beats are reduced again, each in its key first: the leading tone of
    // the close key is a tone of its dominant, not a non-chord tone of a chord of the main key.
    const auto signatureReads = [&](const CCheckKey& key) {
        for (const bool minor : {false, true})
            if (!r.work.minor || *r.work.minor == minor) {
                const CCheckKey s = KeyFromSignature(r.work.fifths.value_or(0), minor);
                if (s.tonic == key.tonic && s.minor == key.minor)
                    return true;
            }
        return false;
    };
    if (readsKeys && r.work.reduction && (!r.stretches.empty() || !signatureReads(r.key))) {
        std::vector<CCheckKey> keyOfVertical(verticals.size(), r.key);
        for (const CKeyStretch& stretch : r.stretches)
            for (int i = stretch.first; i <= stretch.last; ++i)
                keyOfVertical[static_cast<std::size_t>(i)] = stretch.key;
        std::vector<std::optional<CCheckKey>> keyOfBeat;
        for (std::size_t i = 0; i < verticals.size(); ++i) {
            const auto beat = static_cast<std::size_t>(std::max(verticals[i].beatIndex, 0));
            if (beat >= keyOfBeat.size())
                keyOfBeat.resize(beat + 1);
            keyOfBeat[beat] = keyOfVertical[i];
        }
        CReadWork again = ReduceAgain(r.work, keyOfBeat);
        r.key = settle(again, &keyOfVertical);
        r.work = std::move(again);
        name();
    }
    // The work checked is read as it is when it is checked again (a correction of one of its
    // chords, --fix): its beats are not reduced anew from the voices.
    r.work.reduction.reset();
    std::vector<CFinding> found = r.work.findings;

    std::vector<CRecognised> home;                    // every chord as named in the main key
    std::vector<int> stretchOf(verticals.size(), -1); // the stretch a chord is read in
    if (readsKeys) {
        if (!r.stretches.empty())
            home = r.chords;
        for (std::size_t k = 0; k < r.stretches.size(); ++k) {
            const CKeyStretch& stretch = r.stretches[k];
            for (int i = stretch.first; i <= stretch.last; ++i) {
                const auto at = static_cast<std::size_t>(i);
                stretchOf[at] = static_cast<int>(k);
                if (verticals[at].Complete())
                    r.chords[at] =
                        RecogniseChordWide(verticals[at].notes, stretch.key, verticals[at].symbol);
            }
            // The pivots, named in both keys.
            const auto courseSymbol = [](const CRecognised& c) {
                return c.status == ERecognition::kCourseChord ? BuildSequenceText(&c.chord, 1).text
                                                              : std::string();
            };
            r.stretches[k].pivotIn = courseSymbol(home[static_cast<std::size_t>(stretch.first)]);
            if (const auto after = static_cast<std::size_t>(stretch.last + 1);
                after < verticals.size() && verticals[after].Complete())
                r.stretches[k].pivotOut = courseSymbol(
                    RecogniseChord(verticals[after].notes, stretch.key, verticals[after].symbol));
            // One remark for the stretch: the key outside the course, its cadence.
            const CRecognised& dominant = r.chords[static_cast<std::size_t>(stretch.cadence - 1)];
            const CRecognised& tonic = r.chords[static_cast<std::size_t>(stretch.cadence)];
            const std::string cadence = BuildSequenceText(&dominant.chord, 1).text + " → " +
                                        BuildSequenceText(&tonic.chord, 1).text;
            const CVertical& at = verticals[static_cast<std::size_t>(stretch.cadence)];
            CFinding f;
            f.check = ECheck::kOutsideTheCourse;
            f.first = stretch.first;
            f.second = stretch.last;
            f.text = std::string(stretch.modulation ? "modulation to " : "tonicisation of ") +
                     KeyName(stretch.key) + " (outside the course), cadence " + cadence +
                     " at bar " + std::to_string(at.bar) + ", beat " + std::to_string(at.beat);
            f.textRu = std::string(stretch.modulation ? "модуляция в " : "отклонение в ") +
                       KeyName(stretch.key) + " (вне курса), каденция " + cadence + " в такте " +
                       std::to_string(at.bar) + ", доля " + std::to_string(at.beat);
            found.push_back(f);
        }
    }
    // A chord as the chords around it read it where they are in another key: the chord before
    // the pivot in the pivot's key, the chord after a stretch in the main key (-1).
    const auto readIn = [&](std::size_t i, int stretch) {
        if (stretchOf[i] == stretch || !verticals[i].Complete())
            return r.chords[i];
        if (stretch < 0)
            return home[i];
        return RecogniseChordWide(verticals[i].notes,
                                  r.stretches[static_cast<std::size_t>(stretch)].key,
                                  verticals[i].symbol);
    };
    // The key the chords lo..hi are judged in, where they are in more than one: the key of the
    // last where every one of them is a chord there, else the key of the one before it (the
    // dominant of a stretch resolving into a chord of the main key is judged in the stretch's
    // key); kMixed where neither names them all, and the rules that need the degrees keep out.
    constexpr int kMixed = -2;
    const auto keyOf = [&](std::size_t lo, std::size_t hi) {
        if (std::all_of(stretchOf.begin() + static_cast<std::ptrdiff_t>(lo),
                        stretchOf.begin() + static_cast<std::ptrdiff_t>(hi) + 1,
                        [&](int k) { return k == stretchOf[hi]; }))
            return stretchOf[hi];
        for (const int key : {stretchOf[hi], stretchOf[hi - 1]}) {
            bool all = true;
            for (std::size_t k = lo; k <= hi && all; ++k)
                all = !verticals[k].Complete() || stretchOf[k] == key || !Judged(r.chords[k]) ||
                      Judged(readIn(k, key));
            if (all)
                return key;
        }
        return kMixed;
    };
    const auto minorOf = [&](int key) {
        return key < 0 ? r.key.minor : r.stretches[static_cast<std::size_t>(key)].key.minor;
    };

    for (std::size_t i = 0; i < verticals.size(); ++i) {
        const CVertical& v = verticals[i];
        if (!v.Complete())
            continue;
        const CRecognised& named = r.chords[i];
        if (named.status == ERecognition::kCourseChord)
            continue;
        // A chord held on over the beats, or struck again with the same notes, is said once,
        // where it is first struck.
        if (SameAsBefore(verticals, i))
            continue;
        // The bass moving to another tone of the chord under the upper voices held: one
        // harmony, whose tones the bass has sung in turn (IV6/5 - IV7 with the third in the
        // bass before), not a chord built wrongly.
        if (named.status == ERecognition::kFaultyChord && i > 0 && v.held[1] && v.held[2] &&
            v.held[3] && r.chords[i - 1].status == ERecognition::kCourseChord) {
            if (OneHarmony(r.chords[i - 1].chord, named.chord))
                continue;
        }
        CFinding f;
        f.first = static_cast<int>(i);
        f.voices = 0x0F;
        if (named.status == ERecognition::kFaultyChord) {
            f.check = named.faultIsRemark ? ECheck::kIncompleteTriad : ECheck::kFaultyChord;
            f.text = named.faultText;
            f.textRu = named.faultTextRu;
        } else if (named.status == ERecognition::kOutsideTheCourse) {
            // A secondary dominant within a stretch in a close key is said with the stretch.
            if (stretchOf[i] >= 0 && named.outside == CRecognised::EOutside::kSecondaryDominant)
                continue;
            f.check = ECheck::kOutsideTheCourse;
        } else {
            f.check = ECheck::kNotACourseChord;
        }
        found.push_back(f);
    }

    // A note held (or tied) from one chord into the next is a fault only where it is no tone
    // of both:
    // a common tone kept, as every voice of a chord held while the bass moves on, is how the
    // textbooks join the chords, and a chord sounding again with the very same notes holds
    // nothing that was not there.
    const auto isNamed = [&](std::size_t i) {
        return verticals[i].Complete() && (r.chords[i].status == ERecognition::kCourseChord ||
                                           r.chords[i].status == ERecognition::kFaultyChord ||
                                           r.chords[i].status == ERecognition::kOutsideTheCourse);
    };
    std::erase_if(found, [&](CFinding& f) {
        if ((f.check != ECheck::kHeldNote && f.check != ECheck::kTie) || f.first < 1 || !f.voices ||
            static_cast<std::size_t>(f.first) >= verticals.size())
            return false;
        const auto i = static_cast<std::size_t>(f.first);
        if (!verticals[i - 1].Complete() || !verticals[i].Complete())
            return false;
        if (SameAsBefore(verticals, i) || (isNamed(i - 1) && isNamed(i)))
            f.voices = 0;
        return f.voices == 0;
    });

    // Judge every succession of two complete verticals, in the key of the second.
    const int last = static_cast<int>(verticals.size()) - 1;
    for (int i = 1; i <= last; ++i) {
        const auto at = [&](int k) { return static_cast<std::size_t>(k); };
        const CVertical& pv = verticals[at(i - 1)];
        const CVertical& cv = verticals[at(i)];
        if (!pv.Complete() || !cv.Complete())
            continue;
        const bool hasNext = i < last && verticals[at(i + 1)].Complete();
        // Across a change of key, both chords as one key names them.
        const int key = keyOf(at(i - 1), at(i));
        CRecognised readings[3];
        const auto in = [&](std::size_t k, CRecognised& reading) -> const CRecognised* {
            if (key == kMixed || stretchOf[k] == key)
                return &r.chords[k];
            reading = readIn(k, key);
            return Judged(reading) ? &reading : &r.chords[k];
        };
        const CSuccession s{&pv,
                            &cv,
                            hasNext ? &verticals[at(i + 1)] : nullptr,
                            in(at(i - 1), readings[0]),
                            in(at(i), readings[1]),
                            hasNext ? in(at(i + 1), readings[2]) : nullptr,
                            i,
                            minorOf(key == kMixed ? stretchOf[at(i)] : key),
                            cv.beat == 1,
                            i == last,
                            options.strict,
                            figured && !options.strict,
                            i == 1 || (i >= 2 && PhraseBreak(verticals[at(i - 2)], pv))};
        JudgeSuccession(s, found);
    }

    // The strict style, where the chords it looks at are named: a chord that is no chord of the
    // course stands in the array as the named chord before it, and what is found around it is
    // left out.
    if (options.strict) {
        const std::size_t n = r.chords.size();
        std::vector<CChord> chords(n);
        std::vector<bool> named(n, false);
        const CChord* stand = nullptr;
        for (std::size_t i = 0; i < n; ++i)
            if (Judged(r.chords[i])) {
                stand = &r.chords[i].chord;
                break;
            }
        for (std::size_t i = 0; i < n && stand; ++i) {
            named[i] = Judged(r.chords[i]);
            if (named[i])
                stand = &r.chords[i].chord;
            chords[i] = *stand;
        }
        if (stand) {
            // The strict rules read the strong beats where the score puts them.
            const auto strong = std::make_unique<bool[]>(n);
            for (std::size_t i = 0; i < n; ++i)
                strong[i] = StrongBeat(verticals[i], r.beatsPerBar);
            const CLeadingContext context{chords.data(), static_cast<int>(n), r.key.minor ? 1 : 0,
                                          std::clamp(r.beatsPerBar - 2, 0, 2), strong.get()};
            // Real music strikes its closing tonic again, or moves a voice over it, under the
            // fermata: the cadence is judged from the chord before the final harmony into the
            // last chord, found at the chord the final harmony begins with.
            int end = static_cast<int>(n);
            while (end > 2 && named[static_cast<std::size_t>(end - 1)] &&
                   named[static_cast<std::size_t>(end - 2)] &&
                   OneHarmony(chords[static_cast<std::size_t>(end - 1)],
                              chords[static_cast<std::size_t>(end - 2)]))
                --end;
            std::vector<CStrictFinding> closingFaults;
            if (end < static_cast<int>(n) && named[0]) {
                std::vector<CChord> cadence(chords.begin(), chords.begin() + end);
                cadence.back() = chords.back();
                const CLeadingContext closing{cadence.data(), end, context.mode, context.meter,
                                              context.strongBeats};
                for (int i = std::max(0, end - 2); i < end; ++i)
                    FindStrictFaults(closing, i, closingFaults);
                std::erase_if(closingFaults, [end](const CStrictFinding& s) {
                    return s.rule != EStrictRule::kBeginningAndEnd || s.index < end - 2 ||
                           s.index == 0;
                });
            }
            std::vector<CStrictFinding> strict;
            for (int i = 0; i <= static_cast<int>(n); ++i) {
                // After the last position, the closing cadence judged above.
                if (i == static_cast<int>(n)) {
                    strict = closingFaults;
                } else {
                    // The rules at a position look at most two chords back, and the frame at the
                    // first and the last two.
                    bool all = true;
                    for (int k = std::max(0, i - 2); k <= i; ++k)
                        all = all && named[static_cast<std::size_t>(k)];
                    if (i == static_cast<int>(n) - 1)
                        all = all && named[0];
                    if (!all)
                        continue;
                    strict.clear();
                    // The rules at a position read the chords before it in one key: across a
                    // change of key, as the key that names them all does (in the array, and
                    // put back after).
                    const auto at = static_cast<std::size_t>(i);
                    const std::size_t lo = static_cast<std::size_t>(std::max(0, i - 2));
                    const int key = keyOf(lo, at);
                    // Chords of two keys that no one key names are left out, as a chord outside
                    // the course is: the strict rules read degrees.
                    if (key == kMixed)
                        continue;
                    if (key == stretchOf[at] && key == stretchOf[lo] &&
                        key == stretchOf[at - (at > lo ? 1 : 0)] && minorOf(key) == r.key.minor) {
                        FindStrictFaults(context, i, strict);
                    } else {
                        CChord kept[3];
                        for (std::size_t k = lo; k <= at; ++k) {
                            kept[k - lo] = chords[k];
                            if (named[k] && stretchOf[k] != key)
                                if (const CRecognised there = readIn(k, key); Judged(there))
                                    chords[k] = there.chord;
                        }
                        const CLeadingContext inKey{chords.data(), context.count,
                                                    minorOf(key) ? 1 : 0, context.meter,
                                                    context.strongBeats};
                        FindStrictFaults(inKey, i, strict);
                        for (std::size_t k = lo; k <= at; ++k)
                            chords[k] = kept[k - lo];
                    }
                    // The cadence is judged where the final harmony begins.
                    if (end < static_cast<int>(n))
                        std::erase_if(strict, [end](const CStrictFinding& s) {
                            return s.rule == EStrictRule::kBeginningAndEnd && s.index >= end - 2 &&
                                   s.index > 0;
                        });
                }
                for (const CStrictFinding& s : strict) {
                    const CCheckRow* row = RowOfStrictRule(s.rule);
                    if (!row || s.index < 0 || s.index >= static_cast<int>(n))
                        continue;
                    // A cadence V - I whose tonic has its third or fifth in the soprano is the
                    // soprano's fault alone: a given melody's, where it is given.
                    std::uint8_t voices = s.voices;
                    if (s.rule == EStrictRule::kBeginningAndEnd && voices == 0 && s.index > 0 &&
                        (s.index == static_cast<int>(n) - 1 ||
                         (i == static_cast<int>(n) && s.index == end - 1))) {
                        const CChord& c = chords.back();
                        if (c.m_root == 0 && c.m_inversion == 0 && c.m_size <= 3 &&
                            IsAuthenticCadenceChord(chords[static_cast<std::size_t>(s.index - 1)]))
                            voices = 0x08;
                    }
                    // A chorale harmonising its melody may open, or close, on another chord
                    // than the tonic: a modal melody asks for it (its closing note the root of
                    // the dominant), and the hymn's melody is given. Real music's frame is the
                    // given melody's.
                    if (s.rule == EStrictRule::kBeginningAndEnd && voices == 0 && figured) {
                        const CChord& c = chords[static_cast<std::size_t>(s.index)];
                        if (s.index == 0 || (s.index == static_cast<int>(n) - 1 &&
                                             !(c.m_root == 0 && c.m_inversion == 0)))
                            voices = 0x08;
                    }
                    // The tonic that closes a phrase (under a fermata, or the last) may triple
                    // its root and leave out its fifth, as the closing tonic does; and I and V
                    // anywhere may, as the incomplete triads of the course (the root tripled
                    // beside the third).
                    if (s.rule == EStrictRule::kDoubling && voices == 0) {
                        const CChord& c = chords[static_cast<std::size_t>(s.index)];
                        bool fifth = false;
                        int roots = 0;
                        for (int v = 0; v < 4; ++v) {
                            fifth = fifth || (c.m_voiceDegree[v] >= 0 &&
                                              Mod7(c.m_voiceDegree[v] - c.m_root) == 4);
                            roots +=
                                c.m_voiceDegree[v] >= 0 && Mod7(c.m_voiceDegree[v] - c.m_root) == 0;
                        }
                        if ((c.m_root == 0 || c.m_root == 4) && c.m_inversion == 0 &&
                            c.m_size <= 3 && roots == 3 && !fifth)
                            continue;
                        bool closes = false;
                        for (std::size_t k = static_cast<std::size_t>(s.index);
                             k < n && OneHarmony(chords[k], c) && !closes; ++k)
                            closes = verticals[k].fermata || k + 1 == n;
                        if (c.m_root == 0 && c.m_inversion == 0 && c.m_size <= 3 && !fifth &&
                            closes)
                            continue;
                    }
                    // A harmony repeated in a new position may take its inner voices by a leap
                    // up to the octave: the leap stays within the chord.
                    if (s.rule == EStrictRule::kMelody && s.index > 0 &&
                        OneHarmony(chords[static_cast<std::size_t>(s.index - 1)],
                                   chords[static_cast<std::size_t>(s.index)])) {
                        for (const int v : {1, 2}) {
                            const int move =
                                std::abs(chords[static_cast<std::size_t>(s.index)].GetNote(
                                             static_cast<std::int16_t>(v)) -
                                         chords[static_cast<std::size_t>(s.index - 1)].GetNote(
                                             static_cast<std::int16_t>(v)));
                            if (move > 7 && move <= 12)
                                voices = static_cast<std::uint8_t>(voices & ~(1 << v));
                        }
                        if (voices == 0)
                            continue;
                    }
                    // In real music a voice's melody runs through its notes within the beat:
                    // a leap from beat to beat that the voice fills (C#4 A3 D3 in the bass) is
                    // judged from the note it sounds last before the chord.
                    if (s.rule == EStrictRule::kMelody && s.index > 0 && voices != 0) {
                        const CVertical& p = verticals[static_cast<std::size_t>(s.index - 1)];
                        const CVertical& c = verticals[static_cast<std::size_t>(s.index)];
                        const auto bad = [](int v, int semitones) {
                            semitones = std::abs(semitones);
                            return semitones > 12 || semitones == 10 || semitones == 11 ||
                                   ((v == 1 || v == 2) && semitones > 7);
                        };
                        for (int v = 0; v < 4; ++v)
                            if ((voices & (1u << v)) && p.lastMidi[v] >= 0 &&
                                p.lastMidi[v] != p.notes[v].midi &&
                                bad(v, c.notes[v].midi - p.notes[v].midi) &&
                                !bad(v, c.notes[v].midi - p.lastMidi[v]))
                                voices = static_cast<std::uint8_t>(voices & ~(1u << v));
                        if (voices == 0)
                            continue;
                    }
                    // The natural dominant of minor (Vн, and VIIн, the dominant of III) has no
                    // leading tone to resolve: it may go on to a subdominant chord, as the
                    // descending melodic minor does.
                    if (s.rule == EStrictRule::kFunctionalOrder && s.index > 0) {
                        const CChord& p = chords[static_cast<std::size_t>(s.index - 1)];
                        bool natural = p.m_minor && p.m_scale[kDegreeVII] == (p.m_tonic + 10) % 12;
                        bool sung = false;
                        for (int v = 0; v < 4; ++v)
                            sung = sung || p.m_voiceDegree[v] == kDegreeVII;
                        if (natural && sung)
                            continue;
                    }
                    // The upbeat that opens the work or a phrase brings its harmony to the
                    // first strong beat, its bass too.
                    if (s.rule == EStrictRule::kBassOverBarLine &&
                        (s.index == 1 ||
                         (s.index >= 2 &&
                          PhraseBreak(verticals[static_cast<std::size_t>(s.index - 2)],
                                      verticals[static_cast<std::size_t>(s.index - 1)]))) &&
                        OneHarmony(chords[static_cast<std::size_t>(s.index - 1)],
                                   chords[static_cast<std::size_t>(s.index)]) &&
                        verticals[static_cast<std::size_t>(s.index - 1)].bar !=
                            verticals[static_cast<std::size_t>(s.index)].bar)
                        continue;
                    // What is wrong with a chord alone is said once for a chord held on or
                    // struck again with the same notes.
                    if ((s.rule == EStrictRule::kVoiceRanges || s.rule == EStrictRule::kSpacing ||
                         s.rule == EStrictRule::kCompleteChord ||
                         s.rule == EStrictRule::kDoubling) &&
                        SameAsBefore(verticals, static_cast<std::size_t>(s.index)))
                        continue;
                    // A fermata ends a phrase and the next begins afresh: the way from the
                    // chord that closed it (V under the fermata, the next phrase opening on II)
                    // is no succession of one phrase.
                    if (s.index > 0 &&
                        PhraseBreak(verticals[static_cast<std::size_t>(s.index - 1)],
                                    verticals[static_cast<std::size_t>(s.index)]) &&
                        (s.rule == EStrictRule::kLeadingTone ||
                         s.rule == EStrictRule::kFunctionalOrder ||
                         s.rule == EStrictRule::kRaisedSeventhInMinor ||
                         s.rule == EStrictRule::kMelody ||
                         s.rule == EStrictRule::kBassOverBarLine ||
                         s.rule == EStrictRule::kSmoothConnection ||
                         s.rule == EStrictRule::kAlteredSixth ||
                         s.rule == EStrictRule::kSopranoLine))
                        continue;
                    // The soprano standing on one note is one fault however long it stands:
                    // found at its third chord, not again at every one after.
                    if (s.rule == EStrictRule::kSopranoLine && s.index >= 3) {
                        const auto soprano = [&](int k) {
                            return verticals[static_cast<std::size_t>(k)].notes[3].midi;
                        };
                        if (soprano(s.index - 3) == soprano(s.index))
                            continue;
                    }
                    // A seventh the voice reaches within the beat before and holds into the
                    // chord (E3 A3 in the tenor over I6, then II6/5) is prepared there.
                    if (s.rule == EStrictRule::kPreparedSeventh && s.index > 0 && voices != 0) {
                        const CVertical& p = verticals[static_cast<std::size_t>(s.index - 1)];
                        const CVertical& c = verticals[static_cast<std::size_t>(s.index)];
                        for (int v = 0; v < 4; ++v)
                            if (p.lastMidi[v] == c.notes[v].midi &&
                                p.notes[v].midi != c.notes[v].midi)
                                voices = static_cast<std::uint8_t>(voices & ~(1u << v));
                        if (voices == 0)
                            continue;
                    }
                    // A seventh that falls a step within its beat is resolved there.
                    if (s.rule == EStrictRule::kSeventhResolution && s.index > 0 && voices != 0) {
                        for (int v = 0; v < 4; ++v)
                            if (FallsAStepWithinTheBeat(
                                    verticals[static_cast<std::size_t>(s.index - 1)],
                                    verticals[static_cast<std::size_t>(s.index)], v))
                                voices = static_cast<std::uint8_t>(voices & ~(1u << v));
                        if (voices == 0)
                            continue;
                    }
                    // A six-four chord off its strong beat that carries its bass over the bar
                    // line into the dominant (I6/4 on beat 4, V on the downbeat) is one fault,
                    // the six-four's.
                    if (s.rule == EStrictRule::kBassOverBarLine &&
                        std::any_of(strict.begin(), strict.end(), [&](const CStrictFinding& o) {
                            return o.rule == EStrictRule::kSixFourUse && o.index == s.index - 1;
                        }))
                        continue;
                    // The outer voices' octaves or fifths into the last chord are the
                    // consecutive intervals found above.
                    if (s.rule == EStrictRule::kBeginningAndEnd && s.voices == 0x09)
                        continue;
                    // A seventh chord in a new position keeps its seventh, which may pass
                    // from voice to voice: it was prepared where the harmony came, and resolves
                    // where it goes.
                    if ((s.rule == EStrictRule::kSeventhResolution ||
                         s.rule == EStrictRule::kPreparedSeventh) &&
                        s.index > 0) {
                        const CChord& a = chords[static_cast<std::size_t>(s.index - 1)];
                        if (OneHarmony(a, chords[static_cast<std::size_t>(s.index)]) &&
                            a.m_size >= 4)
                            continue;
                    }
                    // The altered sixth keeps its tendency when its harmony goes on: within
                    // one harmony (IV6м - IVм) it may move to another of its tones.
                    if (s.rule == EStrictRule::kAlteredSixth && s.index > 0 &&
                        OneHarmony(chords[static_cast<std::size_t>(s.index - 1)],
                                   chords[static_cast<std::size_t>(s.index)]))
                        continue;
                    // The strict style counts one chord a beat; a work read onset by onset
                    // says where its bar lines are.
                    if (s.rule == EStrictRule::kBassOverBarLine &&
                        (verticals[static_cast<std::size_t>(s.index)].beat != 1 ||
                         (s.index > 0 && verticals[static_cast<std::size_t>(s.index - 1)].bar ==
                                             verticals[static_cast<std::size_t>(s.index)].bar)))
                        continue;
                    // What is wrong with a chord built wrongly is said once, with it.
                    const ERecognition status = r.chords[static_cast<std::size_t>(s.index)].status;
                    if (status == ERecognition::kFaultyChord &&
                        (s.rule == EStrictRule::kCompleteChord || s.rule == EStrictRule::kDoubling))
                        continue;
                    CFinding f;
                    f.check = row->check;
                    f.first = s.index;
                    f.voices = voices;
                    found.push_back(f);
                }
            }
        }
    }

    // A seventh the rulebook finds mistreated (reached by a rising third, left otherwise than
    // by falling a step or holding) is the strict style's unprepared or unresolved seventh in
    // that voice too: one fault, said once, with the rulebook's advice.
    if (options.strict)
        std::erase_if(found, [&](const CFinding& f) {
            if (f.check != StrictCheck(EStrictRule::kSeventhResolution) &&
                f.check != StrictCheck(EStrictRule::kPreparedSeventh))
                return false;
            return std::any_of(found.begin(), found.end(), [&](const CFinding& o) {
                return o.check == RulebookCheck(EVoiceRule::kSevenths) && o.second == f.first &&
                       (o.voices & f.voices) != 0;
            });
        });

    // The strict style accepts a root-position triad that doubles its fifth, with a remark:
    // the root is the better tone to double.
    if (options.strict)
        for (std::size_t i = 0; i < r.chords.size(); ++i) {
            const CRecognised& named = r.chords[i];
            const CChord& c = named.chord;
            if (named.status != ERecognition::kCourseChord || c.m_size != 3 || c.m_inversion != 0 ||
                SameAsBefore(verticals, i))
                continue;
            int count[7] = {};
            std::uint8_t fifths = 0;
            for (int v = 0; v < 4; ++v) {
                const int o = Mod7(c.m_voiceDegree[v] - c.m_root);
                ++count[o];
                if (o == 4)
                    fifths = static_cast<std::uint8_t>(fifths | (1u << v));
            }
            if (count[0] == 1 && count[2] == 1 && count[4] == 2) {
                CFinding f;
                f.check = ECheck::kDoubledFifth;
                f.first = static_cast<int>(i);
                f.voices = fifths;
                found.push_back(f);
            }
        }

    // The topic's vocabulary.
    if (options.topic >= 0 && options.topic < kTopicCount) {
        const auto topic = static_cast<std::int16_t>(options.topic);
        bool marked = false;
        int named = 0;
        for (std::size_t i = 0; i < r.chords.size(); ++i) {
            // A stretch in a close key is outside the course, and said so once.
            if (r.chords[i].status != ERecognition::kCourseChord || stretchOf[i] >= 0)
                continue;
            ++named;
            const CChord& c = r.chords[i].chord;
            CChord heard = c;
            for (int k = 0; k < 4; ++k)
                heard.m_tones[k] = heard.m_voiceDegree[k];
            if (i == 0 && (c.m_root != 0 || c.m_size > 3 || c.m_inversion > 1)) {
                CFinding f;
                f.check = ECheck::kFirstChordNotTonic;
                f.first = 0;
                // Real music's opening is its given melody's, as in the strict style.
                if (figured)
                    f.voices = 0x08;
                found.push_back(f);
            }
            if (!IsAllowedInTopic(heard, topic)) {
                CFinding f;
                f.check = ECheck::kNotInTopic;
                f.first = static_cast<int>(i);
                found.push_back(f);
            }
            marked = marked || MarksTopic(c, options.topic);
        }
        if (verticals.size() > 1 && named > 0 && !marked) {
            CFinding f;
            f.check = ECheck::kTopicChordMissing;
            found.push_back(f);
        }
    }

    // The given voice's own line is not the student's: a fault that lies in that voice alone and
    // in its melody (not in the chords set under it, nor in the other voices' motion against
    // it) is a remark.
    r.given = static_cast<std::uint8_t>(options.given != CCheckOptions::kGivenByTheWork
                                            ? options.given & 0x0F
                                        : r.work.given ? *r.work.given & 0x0F
                                        : figured      ? 0x08
                                                       : 0);
    r.givenSaid =
        options.given != CCheckOptions::kGivenByTheWork || r.work.given.has_value() || figured;
    const auto ofTheLine = [](ECheck check) {
        if (check == ECheck::kFirstChordNotTonic)
            return true;
        for (const EStrictRule rule :
             {EStrictRule::kVoiceRanges, EStrictRule::kBeginningAndEnd, EStrictRule::kMelody,
              EStrictRule::kSopranoLine, EStrictRule::kBassOverBarLine, EStrictRule::kLeadingTone,
              EStrictRule::kRaisedSeventhInMinor, EStrictRule::kAlteredSixth})
            if (check == StrictCheck(rule))
                return true;
        for (const EVoiceRule rule :
             {EVoiceRule::kAugmentedMelodicInterval, EVoiceRule::kBassMotion,
              EVoiceRule::kLoweredSixthNotRaisedBack})
            if (check == RulebookCheck(rule))
                return true;
        return false;
    };
    for (CFinding& f : found)
        if (r.given != 0 && f.voices != 0 && (f.voices & ~r.given) == 0 && ofTheLine(f.check)) {
            f.standsFor = f.check;
            f.check = ECheck::kGivenVoiceLine;
        }

    // The notes on the key and meter first, then the errors, the remarks and the other notes
    // (the non-chord tones), each in the order of the work: by the chord a finding begins at.
    const auto group = [](const CFinding& f) {
        const ESeverity s = CheckRow(f.check).severity;
        return f.check == ECheck::kKeyAssumed ? 0
               : IsError(s)                   ? 1
               : s == ESeverity::kRemark      ? 2
                                              : 3;
    };
    const auto at = [](const CFinding& f) {
        return f.first >= 0 ? f.first : f.check == ECheck::kTopicChordMissing ? 1 << 30 : -1;
    };
    std::stable_sort(found.begin(), found.end(), [&](const CFinding& a, const CFinding& b) {
        return std::pair(group(a), at(a)) < std::pair(group(b), at(b));
    });
    r.findings = std::move(found);
    r.mark = MarkFor(r.findings);
    return r;
}

} // namespace varto
