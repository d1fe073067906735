#include "engrave/Engraver.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace varto {

namespace {

// Measures in staff spaces: the engraver's unit, everything scales with it.
constexpr double kStaffTop = 6.0;    // room above the treble staff for high notes and stems
constexpr double kStaffGap = 7.0;    // from the treble's bottom line to the bass's top line
constexpr double kSymbolBelow = 7.2; // from the bass's bottom line to the symbols' baseline
constexpr double kBelowSymbol = 2.2; // below the baseline: low figures and a margin
constexpr double kBraceLeft = 0.3;
constexpr double kStaffLeft = 1.6;
constexpr double kClefWidth = 3.0;
constexpr double kStemLength = 3.5;
constexpr double kHeadWidth = 1.18;
constexpr double kHeadHeight = 0.84;
constexpr double kMinColumn = 4.8;
constexpr double kBarGap = 1.0;
constexpr double kEmptyWidth = 40.0;
constexpr double kNumeralSize = 1.8; // pixel size of the numerals, in spaces
constexpr double kFigureSize = 1.15; // of the figures and marks

// Diatonic steps of the lines that the clefs stand on: E4 the treble's bottom line, G2 the bass's.
constexpr int kTrebleBottomStep = 4 * 7 + 2;
constexpr int kBassBottomStep = 2 * 7 + 4;

// Key signatures: the staff step of each accidental in the order it enters, on the treble staff
// (the bass staff has them two octaves lower). Sharps F5 C5 G5 D5 A4 E5 B4, flats B4 E5 A4 D5
// G4 C5 F4.
constexpr int kSharpSteps[7] = {38, 35, 39, 36, 33, 37, 34};
constexpr int kFlatSteps[7] = {34, 37, 33, 36, 32, 35, 31};

constexpr char32_t kGClef = 0x1D11E;
constexpr char32_t kFClef = 0x1D122;
constexpr char32_t kBrace = 0x1D114;
constexpr char32_t kQuarterRest = 0x1D13D;

// Fonts that have the musical symbols block, the Debian one first.
const char* const kMusicFonts[] = {"FreeSerif", "Noto Music", "Symbola", "DejaVu Sans"};

// A glyph of a music font, as a path scaled to a height of 1 with its top left at (0, 0); empty
// when no installed font has it.
const QPainterPath& MusicGlyph(char32_t code) {
    static QHash<char32_t, QPainterPath> cache;
    const auto it = cache.constFind(code);
    if (it != cache.constEnd())
        return *it;
    QPainterPath path;
    for (const char* family : kMusicFonts) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(200);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || !raw.supportsCharacter(code))
            continue;
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
        if (glyphs.isEmpty() || glyphs.front() == 0)
            continue;
        path = raw.pathForGlyph(glyphs.front());
        if (!path.isEmpty())
            break;
    }
    if (!path.isEmpty()) {
        const QRectF r = path.boundingRect();
        QTransform t;
        t.scale(1.0 / r.height(), 1.0 / r.height());
        t.translate(-r.left(), -r.top());
        path = t.map(path);
    }
    return *cache.insert(code, path);
}

// `unit` (height 1, top left at the origin) scaled to `height` with its top left at `topLeft`;
// `width` > 0 stretches it to that width instead of keeping its proportions.
QPainterPath Placed(const QPainterPath& unit, QPointF topLeft, double height, double width = 0) {
    QTransform t;
    t.translate(topLeft.x(), topLeft.y());
    const double sx = width > 0 ? width / unit.boundingRect().width() : height;
    t.scale(sx, height);
    return t.map(unit);
}

// A path built in staff spaces around (0, 0), placed at `centre` for a space of `sp`.
QPainterPath InSpaces(const QPainterPath& p, QPointF centre, double sp) {
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(sp, sp);
    return t.map(p);
}

QPainterPath Stroked(const QPainterPath& p, double width) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(p);
}

QPainterPath Line(double x1, double y1, double x2, double y2, double width) {
    QPainterPath p;
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
    return Stroked(p, width);
}

// A thick bar of a sharp or a natural, rising to the right.
QPainterPath Beam(double left, double right, double y, double rise, double thickness) {
    QPainterPath p;
    p.moveTo(left, y + rise / 2 + thickness / 2);
    p.lineTo(right, y - rise / 2 + thickness / 2);
    p.lineTo(right, y - rise / 2 - thickness / 2);
    p.lineTo(left, y + rise / 2 - thickness / 2);
    p.closeSubpath();
    return p;
}

QPainterPath FlatPath(double x) {
    QPainterPath bowl;
    bowl.moveTo(x - 0.3, -0.15);
    bowl.cubicTo(x + 0.1, -0.65, x + 0.8, -0.45, x - 0.3, 0.5);
    return Stroked(bowl, 0.17).united(Line(x - 0.3, -1.75, x - 0.3, 0.52, 0.12));
}

// The accidental signs, in staff spaces, centred on the note's line or space.
QPainterPath AccidentalPath(int alter) {
    QPainterPath p;
    switch (alter) {
    case 1:
        p = p.united(Line(-0.22, -1.25, -0.22, 1.35, 0.12));
        p = p.united(Line(0.22, -1.35, 0.22, 1.25, 0.12));
        p = p.united(Beam(-0.5, 0.5, -0.4, 0.25, 0.22));
        p = p.united(Beam(-0.5, 0.5, 0.4, 0.25, 0.22));
        break;
    case -1:
        p = FlatPath(0.15);
        break;
    case -2:
        p = p.united(FlatPath(-0.3));
        p = p.united(FlatPath(0.6));
        break;
    case 2:
        p = p.united(Line(-0.32, -0.32, 0.32, 0.32, 0.13));
        p = p.united(Line(-0.32, 0.32, 0.32, -0.32, 0.13));
        for (const double x : {-0.36, 0.36})
            for (const double y : {-0.36, 0.36}) {
                QPainterPath square;
                square.addRect(QRectF(x - 0.13, y - 0.13, 0.26, 0.26));
                p = p.united(square);
            }
        break;
    default: // the natural sign
        p = p.united(Line(-0.25, -1.3, -0.25, 0.45, 0.12));
        p = p.united(Line(0.25, -0.45, 0.25, 1.3, 0.12));
        p = p.united(Beam(-0.25, 0.25, -0.35, 0.15, 0.2));
        p = p.united(Beam(-0.25, 0.25, 0.35, 0.15, 0.2));
        break;
    }
    return p;
}

double AccidentalWidth(int alter) {
    switch (alter) {
    case 1:
        return 1.0;
    case -1:
        return 0.85;
    case -2:
        return 1.6;
    case 2:
        return 0.95;
    default:
        return 0.7;
    }
}

QPainterPath HeadPath() {
    QPainterPath p;
    p.addEllipse(QPointF(0, 0), kHeadWidth / 2, kHeadHeight / 2);
    QTransform t;
    t.rotate(-20);
    return t.map(p);
}

// Clefs drawn by hand, for a machine without a music font: in staff spaces, the origin on the
// clef's line (G or F) at the clef's left edge.
QPainterPath HandDrawnGClef() {
    QPainterPath p;
    p.moveTo(1.25, 2.2);
    p.cubicTo(1.0, 2.9, 0.15, 2.5, 0.55, 1.95);
    p.moveTo(1.2, 2.2);
    p.cubicTo(1.45, 1.0, 0.7, -2.6, 1.25, -4.3);
    p.cubicTo(2.2, -3.4, 1.6, -2.3, 0.5, -1.1);
    p.cubicTo(-0.2, -0.3, 0.3, 1.05, 1.35, 1.0);
    p.cubicTo(2.3, 0.95, 2.3, -0.75, 1.3, -0.8);
    p.cubicTo(0.7, -0.8, 0.55, 0.0, 1.05, 0.3);
    return Stroked(p, 0.2);
}

QPainterPath HandDrawnFClef() {
    QPainterPath p;
    p.moveTo(0.35, 0.05);
    p.cubicTo(0.3, -0.9, 1.9, -1.3, 2.05, -0.1);
    p.cubicTo(2.2, 1.2, 1.1, 2.2, 0.15, 2.6);
    QPainterPath clef = Stroked(p, 0.25);
    for (const auto& [x, y, r] :
         {std::array<double, 3>{0.45, 0.05, 0.3}, {2.55, -0.5, 0.14}, {2.55, 0.5, 0.14}}) {
        QPainterPath dot;
        dot.addEllipse(QPointF(x, y), r, r);
        clef = clef.united(dot);
    }
    return clef;
}

QPainterPath HandDrawnQuarterRest() {
    QPainterPath p;
    p.moveTo(-0.3, -1.45);
    p.lineTo(0.3, -0.65);
    p.lineTo(-0.2, -0.05);
    p.lineTo(0.3, 0.65);
    p.cubicTo(-0.3, 0.3, -0.45, 0.95, 0.0, 1.4);
    return Stroked(p, 0.24);
}

QFont SymbolFont(const QFont& base, double pixelSize) {
    QFont f = base;
    f.setFamilies({QStringLiteral("Times"), QStringLiteral("FreeSerif"), QStringLiteral("serif")});
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return f;
}

double SymbolWidth(const QFontMetricsF& numerals, const QFontMetricsF& figures,
                   const QString& numeral, const QString& figure, const QString& marks) {
    double figureWidth = 0;
    for (const QString& part : figure.split(QLatin1Char('/')))
        figureWidth = std::max(figureWidth, figures.horizontalAdvance(part));
    return numerals.horizontalAdvance(numeral) + figureWidth + figures.horizontalAdvance(marks);
}

// The width of a chord's column: its widest symbol's, or the widest any symbol can be.
double ColumnWidth(const CScore& score, const CEngraveStyle& style) {
    const double sp = style.space;
    const QFontMetricsF numerals(SymbolFont(style.font, kNumeralSize * sp));
    const QFontMetricsF figures(SymbolFont(style.font, kFigureSize * sp));
    double widest = 0;
    if (style.uniformColumns)
        widest = SymbolWidth(numerals, figures, QStringLiteral("VII"), QStringLiteral("6/5"),
                             QString::fromUtf8("мн"));
    else
        for (const CScoreChord& c : score.chords)
            widest = std::max(widest, SymbolWidth(numerals, figures,
                                                  QString::fromStdString(c.symbol.numeral),
                                                  QString::fromStdString(c.symbol.figure),
                                                  QString::fromStdString(c.symbol.marks)));
    return std::max({kMinColumn * sp, style.minColumn * sp, widest + 1.2 * sp});
}

// The staves and what stands at their start; returns the x where the first chord's column
// begins.
double LayoutFrame(CStaffLayout& L, const CScore& score, const CEngraveStyle& style,
                   bool showTime) {
    const double sp = style.space;
    L.space = sp;
    L.trebleTop = kStaffTop * sp;
    L.bassTop = L.trebleTop + (4 + kStaffGap) * sp;
    L.staffLeft = kStaffLeft * sp;
    L.clefX = L.staffLeft + 0.5 * sp;
    L.beats = score.beats;
    L.symbolBaseline = L.bassTop + (4 + kSymbolBelow) * sp;
    L.size = QSizeF(0, L.symbolBaseline + kBelowSymbol * sp);
    L.fifths = score.key.fifths;
    L.showTime = showTime;

    double x = L.clefX + kClefWidth * sp + 0.5 * sp;
    const double keyStep = (L.fifths < 0 ? 0.9 : 1.0) * sp;
    for (int i = 0; i < std::abs(L.fifths); ++i) {
        L.keySharpsX.push_back(x + 0.5 * keyStep);
        x += keyStep;
    }
    if (showTime) {
        L.timeX = x + 1.3 * sp;
        x = L.timeX + 2.0 * sp;
    } else {
        x += 1.0 * sp;
    }
    return x;
}

// The chords of bars [firstBar, firstBar + bars) from `x` on, in columns `column` wide.
void LayoutChords(CStaffLayout& L, const CScore& score, const CEngraveStyle& style, int firstBar,
                  int bars, double x, double column) {
    const double sp = style.space;
    const QFontMetricsF numeralMetrics(SymbolFont(style.font, kNumeralSize * sp));
    const QFontMetricsF figureMetrics(SymbolFont(style.font, kFigureSize * sp));
    const std::size_t beats = static_cast<std::size_t>(L.beats);
    const std::size_t n = score.chords.size();
    const std::size_t first = static_cast<std::size_t>(firstBar) * beats;
    const std::size_t places = static_cast<std::size_t>(bars) * beats;
    L.firstChord = first;
    L.firstBar = firstBar;
    L.chords.resize(std::min(n, first + places) - std::min(n, first));

    // Columns, bar by bar; the last bar is filled with rests.
    const double top = L.trebleTop - (kStaffTop - 0.5) * sp;
    const double bottom = L.symbolBaseline + (kBelowSymbol - 0.4) * sp;
    for (std::size_t k = 0; k < places; ++k) {
        const std::size_t i = first + k;
        if (k > 0 && k % beats == 0) {
            L.barLines.push_back(x + 0.5 * kBarGap * sp);
            x += kBarGap * sp;
        }
        const double centre = x + column / 2 + 0.4 * sp;
        if (i >= n) {
            L.rests.emplace_back(centre, L.trebleTop + 2 * sp);
            L.rests.emplace_back(centre, L.bassTop + 2 * sp);
        } else {
            L.chords[k].rect = QRectF(x, top, column, bottom - top);
        }
        x += column;
    }
    L.staffRight = x + 0.8 * sp;
    L.size.setWidth(L.staffRight + sp);

    // Noteheads and accidentals, staff by staff: the upper voice has its stem up, the lower its
    // stem down. A second between them puts the upper head to the right; a unison shares one.
    for (std::size_t k = 0; k < L.chords.size(); ++k) {
        const CScoreChord& written = score.chords[first + k];
        CStaffLayout::CChordColumn& c = L.chords[k];
        c.numeral = QString::fromStdString(written.symbol.numeral);
        c.figure = QString::fromStdString(written.symbol.figure);
        c.marks = QString::fromStdString(written.symbol.marks);
        const double centreX = c.rect.left() + column / 2 + 0.4 * sp;
        for (int staff = 0; staff < 2; ++staff) {
            const bool treble = staff == 0;
            const int upper = treble ? 3 : 1, lower = treble ? 2 : 0;
            for (const int v : {upper, lower}) {
                CStaffLayout::CHead& h = c.heads[static_cast<std::size_t>(v)];
                const CScoreNote& note = written.voices[static_cast<std::size_t>(v)];
                h.present = note.present;
                if (!h.present)
                    continue;
                h.note = note.note;
                h.centre = QPointF(centreX, L.StepY(h.note.Step(), treble));
                h.sign = note.sign;
            }
            CStaffLayout::CHead& up = c.heads[static_cast<std::size_t>(upper)];
            CStaffLayout::CHead& down = c.heads[static_cast<std::size_t>(lower)];
            if (up.present && down.present) {
                const int interval = up.note.Step() - down.note.Step();
                if (interval != 0 && interval <= 1)
                    up.centre.rx() += (kHeadWidth - 0.12) * sp;
            }
            // Signs right to left: the higher note's nearest its head, the lower's beside it
            // when the two would collide.
            const double leftmost = centreX - kHeadWidth / 2 * sp;
            CStaffLayout::CHead* higher = &up;
            CStaffLayout::CHead* lowerHead = &down;
            if (up.present && down.present && down.note.Step() > up.note.Step())
                std::swap(higher, lowerHead);
            double edge = leftmost - 0.25 * sp;
            const CStaffLayout::CHead* placed = nullptr;
            for (CStaffLayout::CHead* h : {higher, lowerHead}) {
                if (!h->present || h->sign == CAccidentalTracker::kNoSign)
                    continue;
                if (placed && std::abs(placed->note.Step() - h->note.Step()) >= 6)
                    edge = leftmost - 0.25 * sp; // far enough apart: both beside the heads
                const double w = AccidentalWidth(h->sign) * sp;
                h->signCentre = QPointF(edge - w / 2, h->centre.y());
                edge -= w + 0.15 * sp;
                placed = h;
            }
        }
        // The symbol, centred under the chord.
        const double symbolWidth =
            SymbolWidth(numeralMetrics, figureMetrics, c.numeral, c.figure, c.marks);
        c.symbolOrigin = QPointF(centreX - symbolWidth / 2, L.symbolBaseline);
    }
}

} // namespace

double CStaffLayout::StepY(int step, bool treble) const {
    const double bottom = (treble ? trebleTop : bassTop) + 4 * space;
    return bottom - (step - (treble ? kTrebleBottomStep : kBassBottomStep)) * space / 2;
}

CStaffLayout LayoutStaff(const CScore& score, const CEngraveStyle& style) {
    CStaffLayout L;
    const double x = LayoutFrame(L, score, style, true);
    L.hasKey = !score.chords.empty();
    if (!L.hasKey) {
        // Clefs only.
        L.fifths = 0;
        L.keySharpsX.clear();
        L.staffRight = L.clefX + kClefWidth * style.space + kEmptyWidth * style.space;
        L.size.setWidth(L.staffRight + style.space);
        return L;
    }
    LayoutChords(L, score, style, 0, score.Bars(), x, ColumnWidth(score, style));
    return L;
}

std::vector<CStaffLayout> LayoutSystems(const CScore& score, const CEngraveStyle& style,
                                        double width) {
    std::vector<CStaffLayout> systems;
    const double sp = style.space;
    double column = ColumnWidth(score, style);
    double bar = score.beats * column + kBarGap * sp;
    const int bars = score.Bars();
    int perSystem = bars; // with fillWidth: the bars of every system but perhaps the last
    if (style.fillWidth && bars > 0) {
        // The room of a system that begins without the time signature (the narrower frame).
        CStaffLayout frame;
        const double room = width - LayoutFrame(frame, score, style, false) - 1.8 * sp;
        const int fit = std::max(1, static_cast<int>(std::floor((room + kBarGap * sp) / bar)));
        const int count = (bars + fit - 1) / fit;
        perSystem = (bars + count - 1) / count;
        // The first system's time signature takes its room from the columns of every system.
        CStaffLayout first;
        const double firstRoom = width - LayoutFrame(first, score, style, true) - 1.8 * sp;
        column = std::max(column, (firstRoom - perSystem * kBarGap * sp + kBarGap * sp) /
                                      (perSystem * score.beats));
        bar = score.beats * column + kBarGap * sp;
    }
    for (int firstBar = 0; firstBar < bars;) {
        CStaffLayout L;
        const double x = LayoutFrame(L, score, style, firstBar == 0);
        L.hasKey = true;
        // As many whole bars as fit beside the frame, one at least.
        const double room = width - x - 1.8 * sp + kBarGap * sp;
        const int fit = std::clamp(std::min(perSystem, static_cast<int>(std::floor(room / bar))), 1,
                                   bars - firstBar);
        LayoutChords(L, score, style, firstBar, fit, x, column);
        firstBar += fit;
        L.finalBar = firstBar == bars;
        systems.push_back(std::move(L));
    }
    return systems;
}

void DrawStaff(QPainter& p, const CStaffLayout& L, const CDrawOptions& o) {
    const double sp = L.space;
    const QRectF region = o.region.isEmpty() ? QRectF() : o.region.adjusted(-3 * sp, 0, 3 * sp, 0);
    // Only the chords in the region asked for: a long progression is far wider than a window.
    const auto wanted = [&](const CStaffLayout::CChordColumn& c) {
        return region.isNull() ||
               (c.rect.right() >= region.left() && c.rect.left() <= region.right());
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = o.ink;
    const auto fill = [&](const QPainterPath& path) { p.fillPath(path, ink); };

    for (std::size_t i = 0; i < o.chordTints.size() && i < L.chords.size(); ++i) {
        if (!o.chordTints[i].isValid())
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(o.chordTints[i]);
        p.drawRoundedRect(L.chords[i].rect, 0.6 * sp, 0.6 * sp);
    }
    if (o.highlightChord >= 0 && o.highlightChord < static_cast<int>(L.chords.size())) {
        p.setPen(Qt::NoPen);
        p.setBrush(o.highlight);
        p.drawRoundedRect(L.chords[static_cast<std::size_t>(o.highlightChord)].rect, 0.6 * sp,
                          0.6 * sp);
    }

    // Staves, the line that joins them, the brace, bar lines and the final double bar.
    const double right = L.hasKey ? L.staffRight : std::max(L.staffRight, o.staffRight);
    // On a screen the staff lines lie on whole device pixels, a pixel thick at least, so that
    // all five are equally sharp and dark at any staff space (the heads stay where the layout
    // puts them, less than half a pixel away).
    const double dpr = o.pixelRatio;
    const double staffLine = dpr > 0 ? std::max(0.1 * sp, 1.0 / dpr) : 0.1 * sp;
    const auto onPixel = [dpr](double y) {
        return dpr > 0 ? (std::floor(y * dpr) + 0.5) / dpr : y;
    };
    for (const double staffTop : {L.trebleTop, L.bassTop})
        for (int k = 0; k < 5; ++k) {
            const double y = onPixel(staffTop + k * sp);
            fill(Line(L.staffLeft, y, right, y, staffLine));
        }
    const double systemBottom = L.bassTop + 4 * sp;
    fill(Line(L.staffLeft, L.trebleTop - 0.05 * sp, L.staffLeft, systemBottom + 0.05 * sp,
              0.16 * sp));
    for (const double x : L.barLines)
        fill(Line(x, L.trebleTop, x, systemBottom, 0.16 * sp));
    if (L.hasKey && L.finalBar) {
        fill(Line(right - 1.0 * sp, L.trebleTop, right - 1.0 * sp, systemBottom, 0.16 * sp));
        fill(Line(right - 0.25 * sp, L.trebleTop, right - 0.25 * sp, systemBottom, 0.5 * sp));
    } else if (L.hasKey) {
        fill(Line(right - 0.08 * sp, L.trebleTop, right - 0.08 * sp, systemBottom, 0.16 * sp));
    }
    if (const QPainterPath& brace = MusicGlyph(kBrace); !brace.isEmpty())
        fill(Placed(brace, QPointF(kBraceLeft * sp, L.trebleTop), systemBottom - L.trebleTop,
                    0.9 * sp));

    // Clefs: the G clef curls round the treble's second line, the F clef's dots straddle the
    // bass's fourth line.
    const double gLine = L.trebleTop + 3 * sp, fLine = L.bassTop + sp;
    if (const QPainterPath& g = MusicGlyph(kGClef); !g.isEmpty())
        fill(Placed(g, QPointF(L.clefX, gLine - 4.39 * sp), 7.02 * sp));
    else
        fill(InSpaces(HandDrawnGClef(), QPointF(L.clefX, gLine), sp));
    if (const QPainterPath& f = MusicGlyph(kFClef); !f.isEmpty())
        fill(Placed(f, QPointF(L.clefX, fLine - 1.05 * sp), 3.59 * sp));
    else
        fill(InSpaces(HandDrawnFClef(), QPointF(L.clefX, fLine), sp));

    if (L.hasKey) {
        const QPainterPath sign = AccidentalPath(L.fifths > 0 ? 1 : -1);
        for (std::size_t i = 0; i < L.keySharpsX.size(); ++i) {
            const int step = (L.fifths > 0 ? kSharpSteps : kFlatSteps)[i];
            fill(InSpaces(sign, QPointF(L.keySharpsX[i], L.StepY(step, true)), sp));
            fill(InSpaces(sign, QPointF(L.keySharpsX[i], L.StepY(step - 14, false)), sp));
        }
    }
    if (L.hasKey && L.showTime) {
        QFont digits(QStringLiteral("FreeSerif"));
        digits.setFamilies({QStringLiteral("FreeSerif"), QStringLiteral("serif")});
        digits.setBold(true);
        digits.setPixelSize(100);
        for (const double staffTop : {L.trebleTop, L.bassTop}) {
            int k = 0;
            for (const QString& digit : {QString::number(L.beats), QStringLiteral("4")}) {
                QPainterPath d;
                d.addText(0, 0, digits, digit);
                const QRectF r = d.boundingRect();
                const double h = 1.9 * sp, w = r.width() * h / r.height();
                QTransform t;
                t.translate(L.timeX - w / 2, staffTop + (2 * k + 0.05) * sp);
                t.scale(h / r.height(), h / r.height());
                t.translate(-r.left(), -r.top());
                fill(t.map(d));
                ++k;
            }
        }
    }

    // Rests that fill the last bar.
    const QPainterPath& restGlyph = MusicGlyph(kQuarterRest);
    for (const QPointF& r : L.rests) {
        if (!restGlyph.isEmpty()) {
            const double h = 2.8 * sp;
            const double w = restGlyph.boundingRect().width() * h;
            fill(Placed(restGlyph, QPointF(r.x() - w / 2, r.y() - 1.45 * sp), h));
        } else {
            fill(InSpaces(HandDrawnQuarterRest(), r, sp));
        }
    }

    // Chords: ledger lines, heads, stems, accidentals.
    const QPainterPath head = HeadPath();
    const QPainterPath signs[5] = {AccidentalPath(-2), AccidentalPath(-1), AccidentalPath(0),
                                   AccidentalPath(1), AccidentalPath(2)};
    for (const CStaffLayout::CChordColumn& c : L.chords) {
        if (!wanted(c))
            continue;
        const std::size_t column = static_cast<std::size_t>(&c - L.chords.data());
        for (int v = 0; v < 4; ++v) {
            const CStaffLayout::CHead& h = c.heads[static_cast<std::size_t>(v)];
            if (!h.present)
                continue;
            QColor noteInk = ink;
            if (column < o.noteInks.size() &&
                o.noteInks[column][static_cast<std::size_t>(v)].isValid())
                noteInk = o.noteInks[column][static_cast<std::size_t>(v)];
            const auto fillNote = [&](const QPainterPath& path) { p.fillPath(path, noteInk); };
            const bool treble = OnTrebleStaff(v);
            const int position = h.note.Step() - (treble ? kTrebleBottomStep : kBassBottomStep);
            const double half = kHeadWidth / 2 * sp + 0.35 * sp;
            for (int line = 10; line <= position; line += 2) {
                const double y =
                    L.StepY(line + (treble ? kTrebleBottomStep : kBassBottomStep), treble);
                fillNote(Line(h.centre.x() - half, y, h.centre.x() + half, y, 0.16 * sp));
            }
            for (int line = -2; line >= position; line -= 2) {
                const double y =
                    L.StepY(line + (treble ? kTrebleBottomStep : kBassBottomStep), treble);
                fillNote(Line(h.centre.x() - half, y, h.centre.x() + half, y, 0.16 * sp));
            }
            fillNote(InSpaces(head, h.centre, sp));
            const bool stemUp = StemUp(v);
            const double stemX = h.centre.x() + (stemUp ? 1 : -1) * (kHeadWidth / 2 - 0.06) * sp;
            const double fromY = h.centre.y() + (stemUp ? -0.15 : 0.15) * sp;
            fillNote(Line(stemX, fromY, stemX,
                          h.centre.y() + (stemUp ? -kStemLength : kStemLength) * sp, 0.12 * sp));
            if (h.sign != CAccidentalTracker::kNoSign)
                fillNote(InSpaces(signs[h.sign + 2], h.signCentre, sp));
        }
    }

    // A line under each column for the symbols the student writes.
    if (!o.symbols && o.symbolLine)
        for (const CStaffLayout::CChordColumn& c : L.chords)
            fill(Line(c.rect.left() + 0.6 * sp, L.symbolBaseline + 0.5 * sp,
                      c.rect.right() - 0.2 * sp, L.symbolBaseline + 0.5 * sp, 0.08 * sp));

    // Degree symbols: the numeral, the figures set low (stacked when they hold a slash), the
    // marks set high, as in the sequence box.
    if (o.symbols) {
        p.setPen(ink);
        const QFont numeralFont = SymbolFont(o.font, kNumeralSize * sp);
        const QFont figureFont = SymbolFont(o.font, kFigureSize * sp);
        const QFontMetricsF nm(numeralFont), fm(figureFont);
        for (const CStaffLayout::CChordColumn& c : L.chords) {
            if (!wanted(c))
                continue;
            QPointF at = c.symbolOrigin;
            p.setFont(numeralFont);
            p.drawText(at, c.numeral);
            at.rx() += nm.horizontalAdvance(c.numeral);
            p.setFont(figureFont);
            const QStringList parts = c.figure.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            double figureWidth = 0;
            if (parts.size() >= 2) {
                p.drawText(QPointF(at.x(), at.y() - 0.25 * fm.height()), parts[0]);
                p.drawText(QPointF(at.x(), at.y() + 0.62 * fm.height()), parts[1]);
                figureWidth =
                    std::max(fm.horizontalAdvance(parts[0]), fm.horizontalAdvance(parts[1]));
            } else if (!c.figure.isEmpty()) {
                p.drawText(QPointF(at.x(), at.y() + 0.3 * fm.height()), c.figure);
                figureWidth = fm.horizontalAdvance(c.figure);
            }
            at.rx() += figureWidth;
            if (!c.marks.isEmpty())
                p.drawText(QPointF(at.x(), at.y() - 0.55 * nm.height()), c.marks);
        }
    }
    p.restore();
}

} // namespace varto
