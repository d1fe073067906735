#include "output/Notation.h"

#include "model/Degrees.h"

#include <array>
#include <string_view>

namespace varto {

namespace {

// Roman numerals by root degree.
//                                                     I    II    III    IV    V    VI    VII
constexpr std::array<std::string_view, 7> kNumerals = {"I", "II", "III", "IV", "V", "VI", "VII"};

// Inversion figures by chord kind. A ninth chord stands in root position and always reads "9";
// an incomplete triad (and any other kind) has no figure.
//                                     inversion:  0     1      2      3
constexpr std::array<std::string_view, 4> kTriadFigures = {"", "6", "6/4", ""};
constexpr std::array<std::string_view, 4> kSeventhFigures = {"7", "6/5", "4/3", "2"};

std::string_view Figure(int size, int inversion) {
    if (inversion < 0 || inversion > 3)
        return size == 5 ? "9" : "";
    switch (size) {
    case 3:
        return kTriadFigures[inversion];
    case 4:
        return kSeventhFigures[inversion];
    case 5:
        return "9";
    default:
        return "";
    }
}

// The mode marks. One character each on screen, two bytes each in UTF-8.
constexpr std::string_view kLoweredSixthInMajor = "г";
constexpr std::string_view kRaisedSixthInMinor = "м";
constexpr std::string_view kNaturalSeventhInMinor = "н";

// Appends while counting characters, so that positions come out in characters, not bytes.
class CTextBuilder {
public:
    explicit CTextBuilder(std::string& text) : m_text(text) {}
    void Append(std::string_view piece) {
        m_text.append(piece);
        m_length += CharacterCount(piece);
    }
    int Length() const { return m_length; }

private:
    std::string& m_text;
    int m_length = 0;
};

void AppendPositions(std::vector<std::int16_t>& list, int from, int to) {
    for (int q = from; q < to; ++q)
        list.push_back(static_cast<std::int16_t>(q));
}

} // namespace

CChordSymbol ChordSymbol(const CChord& c) {
    CChordSymbol symbol;
    // A chord the builder has not reached yet (root -1) has no numeral.
    if (c.m_root >= 0 && c.m_root < 7)
        symbol.numeral = kNumerals[static_cast<std::size_t>(c.m_root)];
    symbol.figure = Figure(c.m_size, c.m_inversion);

    // A mark says that a voice sings an altered sixth or an unraised seventh degree; the
    // chord's scale is compared with the plain scale of its own key.
    if (!c.m_minor) {
        if (c.m_scale[kDegreeVI] != (c.m_tonic + 9) % 12 && SomeVoiceSings(c, kDegreeVI))
            symbol.marks += kLoweredSixthInMajor;
    } else {
        if (c.m_scale[kDegreeVI] != (c.m_tonic + 8) % 12 && SomeVoiceSings(c, kDegreeVI))
            symbol.marks += kRaisedSixthInMinor;
        if (c.m_scale[kDegreeVII] == (c.m_tonic + 10) % 12 && SomeVoiceSings(c, kDegreeVII))
            symbol.marks += kNaturalSeventhInMinor;
    }
    // The added tone's digit: its step offset counted from 1 (the fourth 3 shows "4").
    if (c.m_extra != -1) {
        const int code = '1' + c.m_extra;
        if (code > ' ' && code < 0x7F)
            symbol.marks += static_cast<char>(code);
    }
    return symbol;
}

CSequenceText BuildSequenceText(const CChord* chords, std::size_t count) {
    CSequenceText out;
    CTextBuilder text(out.text);
    for (std::size_t i = 0; i < count; ++i) {
        const CChordSymbol symbol = ChordSymbol(chords[i]);
        text.Append(symbol.numeral);
        int p = text.Length();
        text.Append(symbol.figure);
        AppendPositions(out.figurePositions, p, text.Length());
        p = text.Length();
        text.Append(symbol.marks);
        AppendPositions(out.markPositions, p, text.Length());
        if (i + 1 < count)
            text.Append(" - ");
    }
    return out;
}

CCharRange SymbolRangeAt(const std::u32string& text, int start) {
    const int length = static_cast<int>(text.size());
    int j = start;
    while (j < length && text[static_cast<std::size_t>(j)] != U' ')
        ++j;
    return {start, j};
}

} // namespace varto
