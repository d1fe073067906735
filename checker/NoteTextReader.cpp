// The text form of a progression: chords separated by '|', each four notes from the bass up,
// "C3 G3 E4 C5 | D3 G3 F4 B4". Accidentals '#' and 'b' (two for double), or the German
// suffixes "is" and "es" (Fis, Es, As); German names also call B natural H and B flat B.
#include "checker/Readers.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varto {

namespace {

// Semitones above C, indexed by letter number: 0 is C, 6 is B. ParseNote takes that number from
// the position in kLetters, so the two must keep the same order.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// The length stays the same, so an index into the result fits the original too. The cast to
// unsigned char is needed because std::tolower is undefined for negative values, which a plain
// char can hold.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// True when the text uses German names: an H, or a name with "is" or "es".
bool UsesGermanNames(std::string_view text) {
    // One German name anywhere settles the whole text: in "Fis3 B3" the B is read as B flat
    // because of the Fis.
    std::istringstream in{std::string(text)};
    for (std::string token; in >> token;) {
        const std::string t = Lower(token);
        // "As" needs its own test, as it contains neither "is" nor "es". Reading t[0] is fine
        // because >> yields no empty token.
        if (t[0] == 'h' || t.find("is") != std::string::npos || t.find("es") != std::string::npos ||
            (t.size() >= 2 && t[0] == 'a' && t[1] == 's'))
            return true;
    }
    return false;
}

// Reads letter, accidentals, octave, in that order, and must use up the whole token. `note` is
// filled once the syntax holds, before the MIDI range is checked, so use it only when the result
// is true.
bool ParseNote(std::string_view token, bool german, CReadNote& note) {
    if (token.empty())
        return false;
    const char head = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
    static constexpr std::string_view kLetters = "CDEFGAB";
    int letter = -1, alter = 0;
    if (head == 'H') {
        letter = 6;
    } else if (head == 'B' && german) {
        // German B already carries its flat, and the non-zero alter makes the suffix step below
        // pass it by.
        letter = 6;
        alter = -1;
    } else if (const auto p = kLetters.find(head); p != std::string_view::npos) {
        letter = static_cast<int>(p);
    } else {
        return false;
    }
    std::size_t i = 1;
    const std::string rest = Lower(token.substr(1));
    // `rest` lacks the first letter, so token index i is rest index i - 1. i moves only past
    // matched text, which keeps the position within `rest`, as compare requires.
    const auto at = [&](std::string_view s) { return rest.compare(i - 1, s.size(), s) == 0; };
    if (german && alter == 0) {
        // Fis, Fisis, Es, Eses, As, Ases, Ces.
        if ((letter == 2 || letter == 5) && at("s")) {
            alter = -1;
            ++i;
            if (at("es")) {
                alter = -2;
                i += 2;
            }
        } else {
            // Stops at two, so a third "is" is left over and fails later as a non-digit in the
            // octave.
            while (alter < 2 && at("is")) {
                ++alter;
                i += 2;
            }
            while (alter > -2 && at("es")) {
                --alter;
                i += 2;
            }
        }
    }
    while (i < token.size() && (token[i] == '#' || token[i] == 'b' || token[i] == 'x')) {
        alter += token[i] == '#' ? 1 : token[i] == 'x' ? 2 : -1;
        ++i;
    }
    // The sum is checked after all signs, so "C###4" is refused at 3. A token that ends here has
    // no octave; refusing it also makes token[digits] below valid.
    if (alter < -2 || alter > 2 || i >= token.size())
        return false;
    int octave = 0;
    std::size_t digits = i;
    const bool negative = token[digits] == '-';
    if (negative)
        ++digits;
    if (digits >= token.size())
        return false;
    for (std::size_t k = digits; k < token.size(); ++k) {
        // Two digits at most, which also keeps the octave far from overflow.
        if (!std::isdigit(static_cast<unsigned char>(token[k])) || k - digits > 1)
            return false;
        octave = octave * 10 + (token[k] - '0');
    }
    if (negative)
        octave = -octave;
    note.letter = letter;
    note.alter = alter;
    // C4 is 12 * 5 + 0 = 60 and Fis3 is 12 * 4 + 5 + 1 = 54. The octave belongs to the written
    // letter, so Ces4 is 59, below C4.
    note.midi = 12 * (octave + 1) + kLetterPitch[static_cast<std::size_t>(letter)] + alter;
    return note.midi >= 0 && note.midi <= 127;
}

} // namespace

bool ReadNoteText(std::string_view text, int beatsPerBar, CReadWork& work, std::string& error) {
    const bool german = UsesGermanNames(text);
    // Keeps the division and remainder that give bar and beat from dividing by zero.
    beatsPerBar = std::max(beatsPerBar, 1);
    std::size_t from = 0;
    int chord = 0;
    // With <= a text ending in '|' gets one more, empty piece, which is dropped below. After the
    // last piece `from` is size + 1, which ends the loop.
    while (from <= text.size()) {
        std::size_t bar = text.find('|', from);
        if (bar == std::string_view::npos)
            bar = text.size();
        std::istringstream in{std::string(text.substr(from, bar - from))};
        std::vector<CReadNote> notes;
        for (std::string token; in >> token;) {
            CReadNote n;
            if (!ParseNote(token, german, n)) {
                error = "not a note: '" + token + "' in chord " + std::to_string(chord + 1);
                return false;
            }
            notes.push_back(n);
        }
        from = bar + 1;
        // An empty piece elsewhere still becomes a vertical with no notes and a finding, so the
        // chords after it keep their beats.
        if (notes.empty() && bar == text.size() && chord > 0)
            break; // a closing bar line
        CVertical v;
        v.beatIndex = chord;
        // Bars and beats count from 1, beatIndex from 0: at four beats a bar, index 5 is bar 2,
        // beat 2.
        v.bar = chord / beatsPerBar + 1;
        v.beat = chord % beatsPerBar + 1;
        v.count = static_cast<int>(notes.size());
        // With another number of notes only the count is kept, and the finding below reports it.
        if (v.count == 4)
            for (int k = 0; k < 4; ++k)
                v.notes[k] = notes[static_cast<std::size_t>(k)];
        if (v.count != 4) {
            CFinding f;
            f.check = v.count < 4 ? ECheck::kMissingVoice : ECheck::kExtraVoice;
            f.first = chord;
            f.count = v.count;
            work.findings.push_back(f);
        }
        work.verticals.push_back(v);
        ++chord;
    }
    // Empty text, or a lone '|', leaves one vertical without notes.
    if (work.verticals.empty() || (work.verticals.size() == 1 && work.verticals[0].count == 0)) {
        work.verticals.clear();
        work.findings.clear();
        error = "no notes";
        return false;
    }
    work.beatsPerBar = beatsPerBar;
    return true;
}

namespace {

// What a path names when it is not a regular file.
const char* KindOf(mode_t mode) {
    // Each phrase completes "not a file but " in ReadWorkFile, hence the articles.
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

// At most kMaxWorkBytes of `fd`; false with the reason when it holds more or cannot be read.
bool ReadAtMostLimit(int fd, std::string& bytes, std::string& error) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal arrived before any data; the read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        // Checked before appending, so `bytes` never exceeds the limit; exactly kMaxWorkBytes
        // still passes.
        if (bytes.size() + std::size_t(got) > kMaxWorkBytes) {
            error = "too large to check: more than " + std::to_string(kMaxWorkBytes >> 20) + " MB";
            return false;
        }
        bytes.append(buffer, std::size_t(got));
    }
}

} // namespace

bool ReadWorkFile(const std::string& path, CReadWork& work, std::string& error) {
    work.source = path;
    std::string bytes;
    // Standard input may be a pipe with no size known beforehand, so only the running count limits
    // it.
    if (path == "-") {
        if (!ReadAtMostLimit(STDIN_FILENO, bytes, error))
            return false;
    } else {
        // Opened without waiting, so that a pipe without a writer is refused rather than
        // waited for; a regular file reads as ever.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = std::string("cannot open the file: ") + std::strerror(errno);
            return false;
        }
        struct stat st {};
        // Holds the outcome so that every branch reaches the one close below.
        bool read = fstat(fd, &st) == 0;
        if (!read) {
            // The reason is taken from errno before close, which may change it.
            error = std::string("cannot read the file: ") + std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            error = std::string("not a file but ") + KindOf(st.st_mode);
            read = false;
        } else if (std::uint64_t(st.st_size) > kMaxWorkBytes) {
            error = "too large to check: " + std::to_string(std::uint64_t(st.st_size) >> 20) +
                    " MB (at most " + std::to_string(kMaxWorkBytes >> 20) + " MB)";
            read = false;
        } else {
            // The limit is applied again while reading, since the file may grow after fstat.
            read = ReadAtMostLimit(fd, bytes, error);
        }
        close(fd);
        if (!read)
            return false;
    }
    if (bytes.empty()) {
        error = "an empty file";
        return false;
    }
    // The leading bytes decide, not the file extension: "MThd" opens a MIDI file, "PK" with bytes
    // 3 and 4 a ZIP archive. compare stops at the end of shorter input, which then matches neither
    // and goes to the MusicXML reader.
    if (bytes.compare(0, 4, "MThd") == 0)
        return ReadMidiBytes(bytes, work, error);
    if (bytes.compare(0, 4, "PK\x03\x04") == 0)
        return ReadMxlBytes(bytes, work, error);
    return ReadMusicXmlText(bytes, work, error);
}

} // namespace varto
