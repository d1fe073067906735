#include "checker/Recognition.h"
#include "model/Degrees.h"
#include "model/Vocabulary.h"

#include "output/Notation.h"
#include "output/Spelling.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace varto {

namespace {

using i16 = std::int16_t;

// Semitones above C of the natural letters C D E F G A B.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// One description the chord draw can make, with the degrees its voices sing.
struct CReading {
    i16 root, size, inversion, extra, melody;
    i16 doubled[2], omit[2], tones[4];
    // The voices sing every tone of m_tones. Otherwise the soprano doubles the bass of a seventh
    // or ninth chord on V and one tone is left unsung.
    bool exact;

    bool SameDescription(const CReading& o) const {
        return root == o.root && size == o.size && inversion == o.inversion && extra == o.extra &&
               melody == o.melody && doubled[0] == o.doubled[0] && doubled[1] == o.doubled[1] &&
               omit[0] == o.omit[0] && omit[1] == o.omit[1];
    }
};

// The vertical's degrees as a table index: bass, soprano and the two inner voices in either
// order (the alto and the tenor may share the inner tones either way).
int TableIndex(int bass, int soprano, int inner1, int inner2) {
    if (inner1 > inner2)
        std::swap(inner1, inner2);
    return ((bass * 7 + soprano) * 7 + inner1) * 7 + inner2;
}
constexpr int kTableSize = 7 * 7 * 7 * 7;

using CReadingTable = std::array<std::vector<CReading>, kTableSize>;

void AddReading(CReadingTable& table, const CReading& r, int b, int s, int i1, int i2) {
    auto& list = table[static_cast<std::size_t>(TableIndex(b, s, i1, i2))];
    for (const CReading& known : list)
        if (known.SameDescription(r))
            return;
    // Readings that sing every tone come first: they are what the notes say plainly.
    if (r.exact)
        list.insert(
            std::find_if(list.begin(), list.end(), [](const CReading& x) { return !x.exact; }), r);
    else
        list.push_back(r);
}

// Every description of the chord draw (whatever its alterations), entered under the degrees
// its voices can sing. The alterations a description needs are checked when a vertical is
// recognised, against the notes.
void EnterDescription(CReadingTable& table, CChord& c, bool exactOnly) {
    c.DistributeTones();
    const int b = Mod7(c.m_root + 2 * c.m_inversion);
    const int s = Mod7(c.m_root + c.m_melody);
    std::vector<int> pool(c.m_tones, c.m_tones + 4);
    pool.erase(std::find(pool.begin(), pool.end(), b));
    const auto soprano = std::find(pool.begin(), pool.end(), s);
    CReading r{c.m_root,
               c.m_size,
               c.m_inversion,
               c.m_extra,
               c.m_melody,
               {c.m_doubled[0], c.m_doubled[1]},
               {c.m_omit[0], c.m_omit[1]},
               {c.m_tones[0], c.m_tones[1], c.m_tones[2], c.m_tones[3]},
               soprano != pool.end()};
    if (r.exact) {
        pool.erase(soprano);
        AddReading(table, r, b, s, pool[0], pool[1]);
        return;
    }
    // The soprano has the bass's tone, which the chord holds once: two of the other three
    // tones are sung. Only as the draw makes it (the seventh and ninth chords on V).
    if (exactOnly)
        return;
    for (std::size_t x = 0; x < 3; ++x)
        for (std::size_t y = x + 1; y < 3; ++y)
            AddReading(table, r, b, s, pool[x], pool[y]);
}

// Enters every description the draw makes; with `anyTone`, also with the soprano on any tone of
// the chord and the triads with any doubling, as the strict composer and students write them.
void EnterDescriptions(CReadingTable& table, bool minor, bool anyTone) {
    for (const CChordForm& form : ChordForms(minor)) {
        const i16 root = static_cast<i16>(form.root);
        const int size = form.size;
        const i16 inversion = static_cast<i16>(form.inversion);
        const int extra = form.extra;
        // Omissions: the added tone's, and the fifth the dominant seventh chord in
        // root position may leave out (every ninth chord does).
        i16 omit0 = -1, omit1 = -1;
        if (extra == 3 || (extra == 5 && size == 5))
            omit0 = 2;
        if ((extra == 5 && size == 4) || size == 5)
            omit1 = 4;
        std::vector<i16> fifthOmissions = {omit1};
        if (root == 4 && size == 4 && inversion == 0 && extra == -1)
            fifthOmissions.push_back(4);
        for (const i16 omitFifth : fifthOmissions) {
            std::vector<i16> melodies;
            if (anyTone) {
                // Every tone the chord holds (its distribution does not depend on
                // the soprano).
                CChord t;
                t.m_root = root;
                t.m_size = static_cast<i16>(size);
                t.m_extra = static_cast<i16>(extra);
                t.m_omit[0] = omit0;
                t.m_omit[1] = omitFifth;
                if (size == 2)
                    t.m_doubled[0] = t.m_doubled[1] = 0;
                else if (size == 4 && (omit0 != -1 || omitFifth != -1) && extra == -1)
                    t.m_doubled[0] = 0;
                else if (size == 3)
                    t.m_doubled[0] = 0;
                t.DistributeTones();
                for (i16 m : {0, 2, 4, 6, 8, 3, 5})
                    for (i16 tone : t.m_tones)
                        if (tone == Mod7(root + m) &&
                            std::find(melodies.begin(), melodies.end(), m) == melodies.end() &&
                            !(m == 8 && size != 5) && !(m == 1))
                            melodies.push_back(m);
            } else if (extra >= 0)
                melodies.push_back(static_cast<i16>(extra));
            else
                for (i16 m = 0; m < 2 * size; m += 2)
                    if (m != omit0 && m != omitFifth &&
                        !(size >= 4 && root != 4 && m == 2 * inversion))
                        melodies.push_back(m);
            for (const i16 melody : melodies) {
                std::vector<std::array<i16, 2>> doublings;
                if (size == 2)
                    doublings.push_back({0, 0});
                else if (size == 3) {
                    if (anyTone)
                        for (i16 d = 0; d <= 4; d += 2)
                            doublings.push_back({d, -1});
                    else if (inversion == 2)
                        doublings.push_back({4, -1});
                    else if (melody == 2 * inversion)
                        doublings.push_back({melody, -1});
                    else
                        for (i16 d = 0; d <= 4; d += 2)
                            doublings.push_back({d, -1});
                } else if (size == 4 && (omit0 != -1 || omitFifth != -1) && extra == -1)
                    doublings.push_back({0, -1});
                else
                    doublings.push_back({-1, -1});
                for (const auto& doubled : doublings) {
                    CChord c;
                    c.m_root = root;
                    c.m_size = static_cast<i16>(size);
                    c.m_inversion = inversion;
                    c.m_extra = static_cast<i16>(extra);
                    c.m_melody = melody;
                    c.m_omit[0] = omit0;
                    c.m_omit[1] = omitFifth;
                    c.m_doubled[0] = doubled[0];
                    c.m_doubled[1] = doubled[1];
                    EnterDescription(table, c, anyTone);
                }
            }
        }
    }
}

CReadingTable BuildTable(bool minor) {
    CReadingTable table;
    EnterDescriptions(table, minor, false);
    // Then what the draw does not make but a chord of the course still is: the soprano on
    // another tone (the added tone in an inner voice), a triad with another doubling (the
    // six-four chord with its root doubled). Named after the draw's readings; judging the
    // doubling and the soprano is the strict style's business.
    EnterDescriptions(table, minor, true);
    return table;
}

const CReadingTable& Table(bool minor) {
    static const CReadingTable major = BuildTable(false);
    static const CReadingTable minorTable = BuildTable(true);
    return minor ? minorTable : major;
}

// The pitch classes a degree can sound as in a key: its natural tone, and the lowered sixth in
// major, the raised sixth and seventh in minor.
bool DegreeCanSound(const CCheckKey& key, const std::int16_t (&natural)[7], int degree, int pc,
                    bool& altered) {
    altered = false;
    if (natural[degree] == pc)
        return true;
    if (!key.minor && degree == 5 && Mod12(natural[5] - 1) == pc)
        return altered = true;
    if (key.minor && degree >= 5 && Mod12(natural[degree] + 1) == pc)
        return altered = true;
    return false;
}

std::string WithoutMarks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '/' || ch == ' ')
            continue;
        // The mode marks г, м, н (two bytes each in UTF-8).
        if (i + 1 < text.size() &&
            (text.substr(i, 2) == "г" || text.substr(i, 2) == "м" || text.substr(i, 2) == "н")) {
            ++i;
            continue;
        }
        out += ch;
    }
    return out;
}

std::string Plain(std::string_view text) {
    std::string out;
    for (const char ch : text)
        if (ch != '/' && ch != ' ')
            out += ch;
    return out;
}

void Describe(CChord& c, const CReading& r) {
    c.m_root = r.root;
    c.m_size = r.size;
    c.m_inversion = r.inversion;
    c.m_extra = r.extra;
    c.m_melody = r.melody;
    for (int i = 0; i < 2; ++i) {
        c.m_doubled[i] = r.doubled[i];
        c.m_omit[i] = r.omit[i];
    }
    for (int i = 0; i < 4; ++i)
        c.m_tones[i] = r.tones[i];
}

// The name of a degree's tone in the key, without its octave: "F", "G#", "Bb".
std::string DegreeToneName(const CChord& c, int tonicLetter, int degree) {
    static constexpr const char* kLetters = "CDEFGAB";
    const int letter = Mod7(tonicLetter + degree);
    int alter = Mod12(c.m_scale[degree] - kLetterPitch[static_cast<std::size_t>(letter)]);
    if (alter > 6)
        alter -= 12;
    std::string name(1, kLetters[letter]);
    for (int a = 0; a < alter; ++a)
        name += '#';
    for (int a = 0; a > alter; --a)
        name += 'b';
    return name;
}

constexpr const char* kToneEn[7] = {"root", "", "third", "", "fifth", "", "seventh"};
constexpr const char* kToneRu[7] = {"основной тон", "", "терция", "", "квинта", "", "септима"};
constexpr const char* kToneRuGenitive[7] = {"основного тона", "", "терции", "",
                                            "квинты",         "", "септимы"};
constexpr const char* kVoiceEn[4] = {"bass", "tenor", "alto", "soprano"};
constexpr const char* kVoiceRu[4] = {"бас", "тенор", "альт", "сопрано"};

// A vertical whose degrees are those of a triad or a seventh chord of the course, built as no
// chord of the course is: a seventh or the leading tone doubled, the third left out, the root
// of a seventh chord left out, a triad without its fifth where the course keeps it. Named, with
// what is wrong, so that a student reads "V7: the seventh F is doubled" and the rules judge it
// as the chord meant.
bool NameFaultyChord(CRecognised& out, const CReadNote (&notes)[4], const CCheckKey& key) {
    CChord& c = out.chord;
    int best = -1, bestScore = -1;
    for (int root = 0; root < 7; ++root) {
        unsigned present = 0; // bit o: the offset o above the root is sung
        bool fits = true;
        for (int v = 0; v < 4 && fits; ++v) {
            const int o = Mod7(c.m_voiceDegree[v] - root);
            fits = o % 2 == 0;
            present |= 1u << o;
        }
        if (!fits || !(present & 1u))
            continue;
        const int size = (present & (1u << 6)) ? 4 : 3;
        if (!HasChordSize(root, key.minor, size))
            continue;
        // The most tones sung, then the root in the bass, then the dominant's chords.
        const int tones = __builtin_popcount(present);
        const int score = tones * 16 + (Mod7(c.m_voiceDegree[0] - root) == 0 ? 8 : 0) +
                          (root == 4   ? 4
                           : root == 6 ? 2
                                       : 0) +
                          (size == 3 ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = root;
        }
    }
    if (best < 0)
        return false;
    const int root = best;
    int count[7] = {};
    for (int v = 0; v < 4; ++v)
        ++count[Mod7(c.m_voiceDegree[v] - root)];
    const int size = count[6] ? 4 : 3;
    const bool leadingToneChord = root == 4 || root == 6;
    const int leading = Mod7(6 - root); // the offset of the seventh degree above the root
    std::string en, ru;
    const auto add = [&](const std::string& e, const std::string& r) {
        en += (en.empty() ? "" : "; ") + e;
        ru += (ru.empty() ? "" : "; ") + r;
    };
    // The seventh degree is the leading tone where it lies a semitone below the tonic: the
    // natural seventh of minor, the root of VIIн (the dominant of III), may be doubled.
    bool leadingSung = false;
    for (int v = 0; v < 4; ++v)
        leadingSung = leadingSung || (Mod7(c.m_voiceDegree[v] - root) == leading &&
                                      Mod12(key.tonic - notes[v].midi) == 1);
    bool serious = false; // more wrong than a triad's fifth left out
    for (int o = 0; o < 7; o += 2) {
        if (o == 6 && size == 3)
            continue;
        const std::string tone = DegreeToneName(c, key.tonicLetter, Mod7(root + o));
        if (count[o] == 0) {
            // The fifth may be left out of a seventh chord on V, and of the incomplete tonic
            // and dominant triads; anything else left out is wrong.
            const bool mayLack =
                o == 4 && (size == 4 ? root == 4 : (root == 0 || root == 4) && count[0] == 3);
            if (!mayLack) {
                add(std::string("the ") + kToneEn[o] + " " + tone + " is missing",
                    std::string("нет ") + kToneRuGenitive[o] + " " + tone);
                if (o != 4 || size != 3)
                    serious = true;
            }
        } else if (count[o] > 1 && (o == 6 || (leadingToneChord && o == leading && leadingSung) ||
                                    (o == 2 && size == 4))) {
            serious = true;
            std::string en2, ru2;
            for (int v = 0; v < 4; ++v)
                if (Mod7(c.m_voiceDegree[v] - root) == o) {
                    CSpelledNote sn{Mod7(key.tonicLetter + c.m_voiceDegree[v]), 0, 0};
                    std::string name;
                    if (notes[v].Spelled()) {
                        sn = {notes[v].letter, notes[v].alter,
                              (notes[v].midi - notes[v].alter -
                               kLetterPitch[static_cast<std::size_t>(notes[v].letter)]) /
                                      12 -
                                  1};
                        name = NoteName(sn);
                    } else {
                        name = tone + std::to_string(notes[v].midi / 12 - 1);
                    }
                    en2 += (en2.empty() ? "" : ", ") + std::string(kVoiceEn[v]) + " " + name;
                    ru2 += (ru2.empty() ? "" : ", ") + std::string(kVoiceRu[v]) + " " + name;
                }
            const bool isLeading = leadingToneChord && o == leading && leadingSung;
            add(std::string("the ") + (isLeading ? "leading tone" : kToneEn[o]) + " " + tone +
                    " is doubled (" + en2 + ")",
                std::string("удвоен") +
                    (isLeading ? " вводный тон"
                     : o == 0  ? " основной тон"
                               : std::string("а ") + kToneRu[o]) +
                    " " + tone + " (" + ru2 + ")");
        }
    }
    if (en.empty())
        return false;
    c.m_root = static_cast<i16>(root);
    c.m_size = static_cast<i16>(size);
    c.m_inversion = static_cast<i16>(Mod7(c.m_voiceDegree[0] - root) / 2);
    c.m_extra = -1;
    c.m_melody = static_cast<i16>(Mod7(c.m_voiceDegree[3] - root));
    c.m_omit[0] = c.m_omit[1] = -1;
    c.m_doubled[0] = c.m_doubled[1] = -1;
    for (int v = 0; v < 4; ++v)
        c.m_tones[v] = c.m_voiceDegree[v];
    const std::string symbol = BuildSequenceText(&c, 1).text;
    out.status = ERecognition::kFaultyChord;
    out.faultIsRemark = !serious;
    out.faultText = symbol + ": " + en;
    out.faultTextRu = symbol + ": " + ru;
    return true;
}

} // namespace

CCheckKey KeyFromSignature(int fifths, bool minor) {
    CCheckKey key;
    key.minor = minor;
    key.fifths = fifths;
    key.tonicLetter = Mod7(fifths * 4 + (minor ? 5 : 0));
    key.tonic = Mod12(fifths * 7 + (minor ? 9 : 0));
    return key;
}

CCheckKey KeyFromTonic(int tonic, bool minor) {
    return KeyFromSignature(SpellKey(Mod12(tonic), minor).fifths, minor);
}

const char* KeyName(const CCheckKey& key) {
    // German names, as a harmony textbook writes keys: H is B natural, B is B flat.
    static const auto names = [] {
        std::array<std::array<std::string, 15>, 2> n;
        static constexpr const char* kNatural[7] = {"C", "D", "E", "F", "G", "A", "H"};
        static constexpr const char* kFlat[7] = {"Ces", "Des", "Es", "Fes", "Ges", "As", "B"};
        static constexpr const char* kSharp[7] = {"Cis", "Dis", "Eis", "Fis", "Gis", "Ais", "His"};
        for (int minor = 0; minor < 2; ++minor)
            for (int f = -7; f <= 7; ++f) {
                const CCheckKey k = KeyFromSignature(f, minor != 0);
                const int alter = KeySignatureAlter(f, k.tonicLetter);
                std::string name = alter > 0   ? kSharp[k.tonicLetter]
                                   : alter < 0 ? kFlat[k.tonicLetter]
                                               : kNatural[k.tonicLetter];
                if (minor)
                    name[0] = static_cast<char>(name[0] - 'A' + 'a');
                n[static_cast<std::size_t>(minor)][static_cast<std::size_t>(f + 7)] =
                    name + (minor ? " moll" : " dur");
            }
        return n;
    }();
    const int f = std::clamp(key.fifths, -7, 7);
    return names[key.minor ? 1 : 0][static_cast<std::size_t>(f + 7)].c_str();
}

CRecognised RecogniseChord(const CReadNote (&notes)[4], const CCheckKey& key,
                           std::string_view symbol) {
    CRecognised out;
    CChord& c = out.chord;
    c.m_tonic = static_cast<i16>(Mod12(key.tonic));
    c.m_minor = key.minor ? 1 : 0;
    c.FillScale();
    i16 natural[7];
    std::copy(std::begin(c.m_scale), std::end(c.m_scale), natural);

    // Each voice's degree, and the alterations the voices sing.
    bool inKey = true;
    out.degreesKnown = true;
    int alteredSung[7] = {-1, -1, -1, -1, -1, -1, -1}; // per degree: 0 natural, 1 altered
    bool conflicting = false;
    for (int v = 0; v < 4; ++v) {
        const int midi = notes[v].midi;
        const int pc = Mod12(midi);
        c.m_voices[v].m_pitch = static_cast<i16>(pc);
        c.m_voices[v].m_octave = static_cast<i16>((midi - 36 - pc) / 12);
        int degree = -1;
        bool altered = false;
        if (notes[v].Spelled()) {
            degree = Mod7(notes[v].letter - key.tonicLetter);
            if (!DegreeCanSound(key, natural, degree, pc, altered))
                inKey = false;
        } else {
            for (int d = 0; d < 7 && degree < 0; ++d)
                if (DegreeCanSound(key, natural, d, pc, altered))
                    degree = d;
            if (degree < 0) {
                inKey = false;
                out.degreesKnown = false;
            }
        }
        c.m_voiceDegree[v] = static_cast<i16>(degree);
        if (degree >= 0 && inKey) {
            const int sung = altered ? 1 : 0;
            if (alteredSung[degree] >= 0 && alteredSung[degree] != sung)
                conflicting = true; // one degree natural in one voice and altered in another
            alteredSung[degree] = sung;
        }
    }
    const auto alter = [&](int degree) {
        c.m_scale[degree] =
            static_cast<i16>(Mod12(natural[degree] + (!key.minor && degree == 5 ? -1 : 1)));
    };
    for (int d = 5; d < 7; ++d)
        if (alteredSung[d] == 1)
            alter(d);
    if (!inKey) {
        out.status = ERecognition::kNotInKey;
        return out;
    }
    if (conflicting)
        return out;

    const auto& list = Table(key.minor)[static_cast<std::size_t>(TableIndex(
        c.m_voiceDegree[0], c.m_voiceDegree[3], c.m_voiceDegree[1], c.m_voiceDegree[2]))];

    // The readings whose needs the notes meet: in minor a chord without its fifth has the
    // raised seventh, in major a chord with an added tone the lowered sixth, and a triad in
    // root position is not diminished.
    const CReading* chosen = nullptr;
    const CReading* fallback = nullptr; // the symbol without its marks
    std::int16_t chosenScale[7] = {};
    bool symbolMatched = false;
    for (const CReading& r : list) {
        std::int16_t scale[7];
        std::copy(std::begin(c.m_scale), std::end(c.m_scale), scale);
        if (key.minor && r.omit[1] == 4) {
            if (alteredSung[6] == 0)
                continue;
            scale[6] = static_cast<i16>(Mod12(natural[6] + 1));
        }
        if (!key.minor && r.extra >= 0) {
            if (alteredSung[5] == 0)
                continue;
            scale[5] = static_cast<i16>(Mod12(natural[5] - 1));
        }
        if (r.size == 3 && r.inversion == 0 && Mod12(scale[(r.root + 4) % 7] - scale[r.root]) == 6)
            continue;
        if (symbol.empty()) {
            chosen = &r;
            std::copy(std::begin(scale), std::end(scale), chosenScale);
            break;
        }
        CChord candidate = c;
        Describe(candidate, r);
        std::copy(std::begin(scale), std::end(scale), candidate.m_scale);
        const std::string text = BuildSequenceText(&candidate, 1).text;
        if (Plain(text) == Plain(symbol)) {
            chosen = &r;
            std::copy(std::begin(scale), std::end(scale), chosenScale);
            symbolMatched = true;
            break;
        }
        if (!fallback && WithoutMarks(text) == WithoutMarks(symbol)) {
            fallback = &r;
        }
        if (!chosen) {
            chosen = &r; // the plain reading, unless the symbol names another
            std::copy(std::begin(scale), std::end(scale), chosenScale);
        }
    }
    if (!symbolMatched && fallback) {
        // Recompute the needs of the reading the symbol names.
        chosen = fallback;
        std::copy(std::begin(c.m_scale), std::end(c.m_scale), chosenScale);
        if (key.minor && chosen->omit[1] == 4)
            chosenScale[6] = static_cast<i16>(Mod12(natural[6] + 1));
        if (!key.minor && chosen->extra >= 0)
            chosenScale[5] = static_cast<i16>(Mod12(natural[5] - 1));
    }
    if (!chosen) {
        NameFaultyChord(out, notes, key);
        return out;
    }
    Describe(c, *chosen);
    std::copy(std::begin(chosenScale), std::end(chosenScale), c.m_scale);
    out.status = ERecognition::kCourseChord;
    return out;
}

} // namespace varto

namespace varto {

namespace {

constexpr const char* kRoman[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};

// The key of a degree of the home key, spelled from its letter: the dominant of G dur is D dur.
CCheckKey KeyOnDegree(const CCheckKey& home, const CChord& scale, int degree, bool minor) {
    const int tonic = Mod12(scale.m_scale[degree]);
    const int letter = Mod7(home.tonicLetter + degree);
    // The signature whose key of this mode has this tonic and letter: its fifths follow from
    // the letter and the tonic's alteration.
    static const auto keys = [] {
        std::array<std::array<std::array<int, 12>, 7>, 2> fifths{}; // [minor][letter][tonic]
        for (auto& m : fifths)
            for (auto& l : m)
                l.fill(99);
        for (int m = 0; m < 2; ++m)
            for (int f = -7; f <= 7; ++f) {
                const CCheckKey k = KeyFromSignature(f, m != 0);
                fifths[static_cast<std::size_t>(m)][static_cast<std::size_t>(k.tonicLetter)]
                      [static_cast<std::size_t>(k.tonic)] = f;
            }
        return fifths;
    }();
    const int f =
        keys[minor ? 1 : 0][static_cast<std::size_t>(letter)][static_cast<std::size_t>(tonic)];
    return f != 99 ? KeyFromSignature(f, minor) : KeyFromTonic(tonic, minor);
}

bool SoundsExactly(const CReadNote (&notes)[4], std::initializer_list<int> pcs) {
    for (const CReadNote& n : notes)
        if (std::find(pcs.begin(), pcs.end(), Mod12(n.midi)) == pcs.end())
            return false;
    for (const int pc : pcs) {
        bool found = false;
        for (const CReadNote& n : notes)
            found = found || Mod12(n.midi) == pc;
        if (!found)
            return false;
    }
    return true;
}

} // namespace

CRecognised RecogniseChordWide(const CReadNote (&notes)[4], const CCheckKey& key,
                               std::string_view symbol) {
    CRecognised r = RecogniseChord(notes, key, symbol);
    if (r.status == ERecognition::kCourseChord || r.status == ERecognition::kFaultyChord)
        return r;
    CChord home;
    home.m_tonic = static_cast<std::int16_t>(key.tonic);
    home.m_minor = key.minor ? 1 : 0;
    home.FillScale();
    const int t = key.tonic;
    // The usual notation is the same in both languages, but for the words of the Picardy third.
    using EOutside = CRecognised::EOutside;
    const auto outside = [&](CRecognised local, EOutside kind, std::string name,
                             std::string nameRu = {}) {
        local.status = ERecognition::kOutsideTheCourse;
        local.outside = kind;
        local.outsideSymbolRu = nameRu.empty() ? name : std::move(nameRu);
        local.outsideSymbol = std::move(name);
        return local;
    };
    // The Picardy third: a minor key's tonic with a major third.
    if (key.minor && SoundsExactly(notes, {t, Mod12(t + 4), Mod12(t + 7)})) {
        CRecognised local = RecogniseChord(notes, KeyFromTonic(t, false));
        if (local.status == ERecognition::kCourseChord)
            return outside(local, EOutside::kPicardyThird,
                           BuildSequenceText(&local.chord, 1).text + " (Picardy third)",
                           BuildSequenceText(&local.chord, 1).text + " (пикардийская терция)");
    }
    // The Neapolitan sixth: the triad on the lowered second degree, its third in the bass.
    if (SoundsExactly(notes, {Mod12(t + 1), Mod12(t + 5), Mod12(t + 8)})) {
        const int bass = Mod12(notes[0].midi);
        CRecognised local = r;
        local.chord.m_root = 1;
        local.chord.m_size = 3;
        local.chord.m_inversion = bass == Mod12(t + 5) ? 1 : bass == Mod12(t + 8) ? 2 : 0;
        return outside(local, EOutside::kNeapolitan,
                       local.chord.m_inversion == 1   ? "N6"
                       : local.chord.m_inversion == 2 ? "N6/4"
                                                      : "N");
    }
    // A diminished triad in root position (VII; II, and VI with the raised sixth, of minor): the
    // course writes it as a sixth chord, but it is a chord of the key, and in real music a
    // dominant seventh without its root (F# A C in g moll under the seventh held from IV6/5).
    struct CDiminished {
        int degree, above; // the root's degree and its semitones above the tonic
        bool minor;
        const char* name;
    };
    static constexpr CDiminished kDiminished[] = {
        {6, 11, false, "VII"}, {6, 11, true, "VII"}, {1, 2, true, "II"}, {5, 9, true, "VIм"}};
    for (const CDiminished& d : kDiminished) {
        const int root = Mod12(t + d.above);
        if (d.minor != key.minor || Mod12(notes[0].midi) != root ||
            !SoundsExactly(notes, {root, Mod12(root + 3), Mod12(root + 6)}))
            continue;
        CRecognised local = r;
        local.chord.m_root = static_cast<std::int16_t>(d.degree);
        local.chord.m_size = 3;
        local.chord.m_inversion = 0;
        local.chord.m_extra = -1;
        return outside(local, EOutside::kDiminishedTriad, d.name);
    }
    // A secondary dominant: V or V7 of a degree whose triad is major or minor, else VII7 over
    // its leading tone.
    for (int root : {4, 6})
        for (int degree = 1; degree < 7; ++degree) {
            const int third = Mod12(home.m_scale[Mod7(degree + 2)] - home.m_scale[degree]);
            const int fifth = Mod12(home.m_scale[Mod7(degree + 4)] - home.m_scale[degree]);
            if (fifth != 7 || (third != 3 && third != 4))
                continue;
            const CCheckKey local = KeyOnDegree(key, home, degree, third == 3);
            CRecognised there = RecogniseChord(notes, local);
            const CChord& c = there.chord;
            if (there.status != ERecognition::kCourseChord || c.m_root != root ||
                (root == 6 && c.m_size < 4) || Mod12(local.tonic - c.m_scale[6]) != 1)
                continue;
            return outside(there, EOutside::kSecondaryDominant,
                           BuildSequenceText(&c, 1).text + "/" + kRoman[degree]);
        }
    // A chord of a close key: the work modulates. The keys of the home key's mode first (the
    // minor dominant of G dur is II of C dur rather than IV of a moll).
    for (int index = 0; index < 12; ++index) {
        const int degree = 1 + index % 6;
        const int third = Mod12(home.m_scale[Mod7(degree + 2)] - home.m_scale[degree]);
        if ((index < 6) != ((third == 3) == key.minor))
            continue;
        const int fifth = Mod12(home.m_scale[Mod7(degree + 4)] - home.m_scale[degree]);
        if (fifth != 7 || (third != 3 && third != 4))
            continue;
        const CCheckKey local = KeyOnDegree(key, home, degree, third == 3);
        CRecognised there = RecogniseChord(notes, local);
        if (there.status == ERecognition::kCourseChord)
            return outside(there, EOutside::kCloseKey,
                           BuildSequenceText(&there.chord, 1).text + " (" + KeyName(local) + ")");
    }
    return r;
}

} // namespace varto
