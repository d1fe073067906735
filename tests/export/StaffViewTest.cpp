// The staff view drawn offscreen: the noteheads stand on the lines and spaces of their notes,
// the accidentals come where the bar needs them, ink is really painted there (in a light and in
// a dark palette, at two pixel densities), the sounding chord is highlighted and scrolled into
// view, and Clear leaves the empty staff.
#include "app/StaffView.h"

#include "model/Random.h"
#include "output/MusicXml.h"
#include "output/Notation.h"
#include "output/Score.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QXmlStreamReader>
#include <QtTest>

#include <string>
#include <vector>

using namespace varto;

namespace {

// A chord of a key with each voice on a given degree and voice octave (bass first). raise6 and
// raise7 alter the minor scale, lower6 the major one, as Randomize does.
struct CChordSpec {
    int root, size, inversion;
    int degrees[4];
    int octaves[4];
    bool raise6 = false, raise7 = false, lower6 = false;
};

CChord MakeChord(int tonic, bool minor, const CChordSpec& s) {
    CChord c;
    c.m_tonic = static_cast<std::int16_t>(tonic);
    c.m_minor = minor ? 1 : 0;
    c.m_root = static_cast<std::int16_t>(s.root);
    c.m_size = static_cast<std::int16_t>(s.size);
    c.m_inversion = static_cast<std::int16_t>(s.inversion);
    c.FillScale();
    if (s.raise6)
        c.m_scale[5] = static_cast<std::int16_t>((c.m_scale[5] + 1) % 12);
    if (s.raise7)
        c.m_scale[6] = static_cast<std::int16_t>((c.m_scale[6] + 1) % 12);
    if (s.lower6)
        c.m_scale[5] = static_cast<std::int16_t>((c.m_scale[5] + 11) % 12);
    for (int v = 0; v < 4; ++v) {
        c.m_voiceDegree[v] = static_cast<std::int16_t>(s.degrees[v]);
        c.m_voices[v].m_pitch = c.m_scale[s.degrees[v]];
        c.m_voices[v].m_octave = static_cast<std::int16_t>(s.octaves[v]);
    }
    return c;
}

// a moll: I - IV6 with F sharp (raised sixth) - V7 with G sharp - I | V with G sharp twice in the
// bar, then bar 3 begins with a G sharp again.
std::vector<CChord> AMinorProgression() {
    //                root size inv  degrees (B T A S)  octaves
    return {
        MakeChord(9, true, {0, 3, 0, {0, 4, 2, 0}, {0, 1, 2, 2}}),
        MakeChord(9, true, {3, 3, 1, {5, 3, 0, 5}, {0, 1, 1, 2}, true}),
        MakeChord(9, true, {4, 4, 0, {4, 3, 6, 1}, {0, 1, 1, 2}, false, true}),
        MakeChord(9, true, {0, 3, 0, {0, 4, 0, 2}, {0, 1, 2, 3}}),
        MakeChord(9, true, {4, 3, 0, {4, 6, 4, 6}, {0, 1, 2, 2}, false, true}),
    };
}

// The expected notes, bass to soprano, as a copyist writes them.
const char* const kAMinorNotes[5][4] = {
    {"A2", "E3", "C4", "A4"}, {"F#2", "D3", "A3", "F#4"}, {"E2", "D3", "G#3", "B4"},
    {"A2", "E3", "A4", "C5"}, {"E2", "G#3", "E4", "G#4"},
};

// "G#4" -> its diatonic step (C0 = 0) and alteration.
std::pair<int, int> Parse(const std::string& name) {
    const int letter = static_cast<int>(std::string("CDEFGAB").find(name[0]));
    int alter = 0;
    std::size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i)
        alter += name[i] == '#' ? 1 : -1;
    return {std::stoi(name.substr(i)) * 7 + letter, alter};
}

double Lightness(const QImage& image, QPointF at) {
    return image.pixelColor(at.toPoint()).lightnessF();
}

QImage Render(CStaffCanvas& canvas, double ratio) {
    QImage image((QSizeF(canvas.size()) * ratio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    canvas.render(&image);
    return image;
}

} // namespace

class StaffViewTest : public QObject {
    Q_OBJECT

private slots:
    void NoteheadsStandOnTheirLinesAndSpaces();
    void AccidentalsFollowTheBar();
    void SecondsAndUnisonsShareTheStaff();
    void InkIsDrawnInEveryPaletteAndDensity();
    void BarsRestsAndSymbols();
    void HighlightShowsAndScrollsAndClears();
    void ClearShowsTheEmptyStaff();
    void MusicXmlAndStaffAgreeInEveryKey();
};

void StaffViewTest::NoteheadsStandOnTheirLinesAndSpaces() {
    CStaffCanvas canvas;
    canvas.SetStaffSpace(10);
    canvas.SetProgression(AMinorProgression(), 0);
    const CStaffLayout& L = canvas.Layout();
    QCOMPARE(L.chords.size(), std::size_t{5});
    QCOMPARE(L.fifths, 0);
    for (std::size_t i = 0; i < 5; ++i) {
        for (int v = 0; v < 4; ++v) {
            const std::string want = kAMinorNotes[i][v];
            const CStaffLayout::CHead& h = L.chords[i].heads[static_cast<std::size_t>(v)];
            QVERIFY2(h.present, want.c_str());
            QCOMPARE(QString::fromStdString(NoteName(h.note)), QString::fromStdString(want));
            // Lines counted from the staff's bottom line, E4 in the treble and G2 in the bass,
            // half a space a step.
            const auto [step, alter] = Parse(want);
            const bool treble = v >= 2;
            const double bottom = (treble ? L.trebleTop : L.bassTop) + 40;
            const int bottomStep = treble ? 4 * 7 + 2 : 2 * 7 + 4;
            QCOMPARE(h.centre.y(), bottom - (step - bottomStep) * 5.0);
            // Heads of one chord stand in its column.
            QVERIFY(L.chords[i].rect.contains(h.centre));
        }
    }
    // The treble's top line is F5 and the bass's A3: ten spaces of gap between them plus four.
    QCOMPARE(L.bassTop - L.trebleTop, 110.0);
}

void StaffViewTest::AccidentalsFollowTheBar() {
    CStaffCanvas canvas;
    canvas.SetStaffSpace(10);
    canvas.SetProgression(AMinorProgression(), 0);
    const CStaffLayout& L = canvas.Layout();
    const auto sign = [&](int chord, int voice) {
        return L.chords[static_cast<std::size_t>(chord)]
            .heads[static_cast<std::size_t>(voice)]
            .sign;
    };
    const int none = CAccidentalTracker::kNoSign;
    QCOMPARE(sign(0, 0), none);
    QCOMPARE(sign(1, 0), 1); // F sharp in the bass
    QCOMPARE(sign(1, 3), 1); // and in the soprano: another staff
    QCOMPARE(sign(2, 2), 1); // G sharp 3, bar 2
    QCOMPARE(sign(4, 1), 1); // G sharp 3 again: bar 3
    QCOMPARE(sign(4, 3), 1); // G sharp 4: another octave
    // The sign stands left of its head, on the head's line or space.
    const CStaffLayout::CHead& h = L.chords[1].heads[0];
    QVERIFY(h.signCentre.x() < h.centre.x() - 5);
    QCOMPARE(h.signCentre.y(), h.centre.y());

    // Within one bar a sign holds: in 3/4 chords 2 and 4 are in different bars, 0..2 share one.
    std::vector<CChord> chords = AMinorProgression();
    chords[1] = chords[2]; // two V7 chords with G sharp in bar 1
    canvas.SetProgression(chords, 1);
    QCOMPARE(canvas.Layout().chords[1].heads[2].sign, 1);
    QCOMPARE(canvas.Layout().chords[2].heads[2].sign, none);
}

void StaffViewTest::SecondsAndUnisonsShareTheStaff() {
    // C dur: soprano D5 over alto C5 (a second), tenor and bass on one G2 (a unison).
    const CChord c = MakeChord(0, false, {4, 4, 0, {4, 4, 0, 1}, {0, 0, 3, 3}});
    CStaffCanvas canvas;
    canvas.SetStaffSpace(10);
    canvas.SetProgression({c}, 0);
    const auto& heads = canvas.Layout().chords[0].heads;
    QCOMPARE(QString::fromStdString(NoteName(heads[3].note)), QStringLiteral("D5"));
    QCOMPARE(QString::fromStdString(NoteName(heads[2].note)), QStringLiteral("C5"));
    QVERIFY(heads[3].centre.x() > heads[2].centre.x() + 8); // the stem-up head to the right
    QCOMPARE(heads[1].centre, heads[0].centre);             // one head, two stems
}

void StaffViewTest::InkIsDrawnInEveryPaletteAndDensity() {
    CStaffCanvas canvas;
    canvas.SetStaffSpace(10);
    canvas.SetProgression(AMinorProgression(), 0);
    for (const bool dark : {false, true}) {
        QPalette palette;
        palette.setColor(QPalette::Base, dark ? QColor(20, 20, 24) : QColor(Qt::white));
        palette.setColor(QPalette::Text, dark ? QColor(235, 235, 235) : QColor(Qt::black));
        canvas.setPalette(palette);
        for (const double ratio : {1.0, 2.0}) {
            const QImage image = Render(canvas, ratio);
            const CStaffLayout& L = canvas.Layout();
            for (const auto& column : L.chords) {
                for (const auto& h : column.heads) {
                    const double ink = Lightness(image, h.centre * ratio);
                    QVERIFY2(dark ? ink > 0.8 : ink < 0.2, qPrintable(QString::number(ink)));
                }
            }
            // Between the staves, away from every note, is the background.
            const QPointF blank(L.chords[0].rect.left() + 2, L.trebleTop + 75);
            const double paper = Lightness(image, blank * ratio);
            QVERIFY2(dark ? paper < 0.15 : paper > 0.9, qPrintable(QString::number(paper)));
        }
    }
}

void StaffViewTest::BarsRestsAndSymbols() {
    CStaffCanvas canvas;
    canvas.SetStaffSpace(10);
    canvas.SetProgression(AMinorProgression(), 0); // five chords in 2/4: three bars
    QCOMPARE(canvas.Layout().barLines.size(), std::size_t{2});
    QCOMPARE(canvas.Layout().rests.size(), std::size_t{2}); // one beat left, on both staves
    canvas.SetProgression(AMinorProgression(), 1); // in 3/4: two bars, the last one beat short
    QCOMPARE(canvas.Layout().barLines.size(), std::size_t{1});
    QCOMPARE(canvas.Layout().rests.size(), std::size_t{2});

    const std::vector<CChord> chords = AMinorProgression();
    const CStaffLayout& L = canvas.Layout();
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const CStaffLayout::CChordColumn& c = L.chords[i];
        QCOMPARE(c.numeral + c.figure + c.marks,
                 QString::fromStdString(BuildSequenceText(&chords[i], 1).text));
        // Under the bass staff, centred on the chord.
        QVERIFY(c.symbolOrigin.y() > L.bassTop + 40);
        QVERIFY(c.symbolOrigin.x() < c.heads[0].centre.x());
    }
    QCOMPARE(L.chords[1].numeral, QStringLiteral("IV"));
    QCOMPARE(L.chords[1].figure, QStringLiteral("6"));
    QCOMPARE(L.chords[1].marks, QStringLiteral("м"));
    QCOMPARE(L.chords[2].figure, QStringLiteral("7"));
}

void StaffViewTest::HighlightShowsAndScrollsAndClears() {
    CStaffView view;
    view.Canvas()->SetStaffSpace(10);
    std::vector<CChord> chords;
    for (int i = 0; i < 15; ++i)
        for (const CChord& c : AMinorProgression())
            chords.push_back(c);
    view.resize(400, view.height());
    view.SetProgression(chords, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CStaffCanvas& canvas = *view.Canvas();
    QVERIFY(canvas.width() > 400 * 5);
    QCOMPARE(view.horizontalScrollBar()->value(), 0);

    const auto probe = [&](int chord) {
        const QRectF r = canvas.Layout().chords[static_cast<std::size_t>(chord)].rect;
        return Render(canvas, 1).pixelColor(
            QPoint(static_cast<int>(r.center().x()), static_cast<int>(r.top() + 3)));
    };
    const QColor before = probe(60);
    view.HighlightChord(60);
    QCOMPARE(canvas.HighlightedChord(), 60);
    QVERIFY(probe(60) != before);
    QCOMPARE(probe(59), before);
    // Scrolled so that the sounding chord is in view.
    const QRectF r = canvas.Layout().chords[60].rect;
    const int left = view.horizontalScrollBar()->value();
    QVERIFY(r.left() >= left && r.right() <= left + view.viewport()->width());

    view.ClearHighlight();
    QCOMPARE(canvas.HighlightedChord(), -1);
    QCOMPARE(probe(60), before);
    view.HighlightChord(1000); // out of range: nothing
    QCOMPARE(canvas.HighlightedChord(), -1);
}

void StaffViewTest::ClearShowsTheEmptyStaff() {
    CStaffView view;
    view.resize(700, view.height());
    view.SetProgression(AMinorProgression(), 0);
    view.Clear();
    const CStaffLayout& L = view.Canvas()->Layout();
    QVERIFY(!L.hasKey);
    QVERIFY(L.chords.empty());
    QVERIFY(L.barLines.empty());
    QVERIFY(L.rests.empty());
    QVERIFY(view.Canvas()->width() >= view.viewport()->width());
    view.SetProgression({}, 0); // an empty progression is the empty staff too
    QVERIFY(!view.Canvas()->Layout().hasKey);
    // The height does not change with what is shown, so the dialog keeps its layout.
    const int height = view.height();
    view.SetProgression(AMinorProgression(), 1);
    QCOMPARE(view.height(), height);

    if (const QByteArray out = qgetenv("VARTO_STAFF_PNG"); !out.isEmpty()) {
        view.Canvas()->SetStaffSpace(12);
        view.SetProgression(AMinorProgression(), 0);
        Render(*view.Canvas(), 2).save(QString::fromLocal8Bit(out));
    }
}

// One score, two writers: every note of a score, with its accidental, is the same in the
// MusicXML file and on the staff, in every key as named (both spellings of each pair).
void StaffViewTest::MusicXmlAndStaffAgreeInEveryKey() {
    struct CWritten {
        QString name; // "G#4"
        int sign;
        bool operator==(const CWritten&) const = default;
    };
    const char* const names[] = {"C",   "Cis", "Des", "D",  "Dis", "Es",  "E", "F", "Fis",
                                 "Ges", "G",   "Gis", "As", "A",   "Ais", "B", "H"};
    CStaffCanvas canvas;
    canvas.SetStaffSpace(8);
    std::uint32_t seed = 100;
    for (const char* name : names) {
        for (const bool minor : {false, true}) {
            const CKeySpelling& key = *KeyNamed(name, minor);
            Srand(seed++);
            std::vector<CChord> chords(13);
            for (CChord& c : chords) {
                c.m_tonic = static_cast<std::int16_t>(key.Tonic());
                c.m_minor = minor ? 1 : 0;
                c.Randomize();
            }
            const CScore score = BuildScore(chords, key, minor ? 1 : 0);
            canvas.SetScore(score);

            // The MusicXML notes, by voice (numbers 1..4 are soprano..bass), in order.
            std::vector<CWritten> xml[4], staff[4];
            QXmlStreamReader r(QByteArray::fromStdString(BuildMusicXml(score, CExportSettings{})));
            QString step, alter, octave, voice, accidental;
            bool rest = false;
            int fifths = 99;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    const QStringView tag = r.name();
                    if (tag == u"note") {
                        step = alter = octave = voice = accidental = QString();
                        rest = false;
                    } else if (tag == u"rest") {
                        rest = true;
                    } else if (tag == u"step" || tag == u"alter" || tag == u"octave" ||
                               tag == u"voice" || tag == u"accidental" || tag == u"fifths") {
                        const QString text = r.readElementText();
                        (tag == u"step"         ? step
                         : tag == u"alter"      ? alter
                         : tag == u"octave"     ? octave
                         : tag == u"voice"      ? voice
                         : tag == u"accidental" ? accidental
                                                : step) = text;
                        if (tag == u"fifths")
                            fifths = text.toInt();
                    }
                } else if (r.isEndElement() && r.name() == u"note" && !rest) {
                    QString written = step;
                    for (int a = alter.toInt(); a > 0; --a)
                        written += QLatin1Char('#');
                    for (int a = alter.toInt(); a < 0; ++a)
                        written += QLatin1Char('b');
                    static const QStringList kSigns = {
                        QStringLiteral("flat-flat"), QStringLiteral("flat"),
                        QStringLiteral("natural"), QStringLiteral("sharp"),
                        QStringLiteral("double-sharp")};
                    const int sign = accidental.isEmpty()
                                         ? CAccidentalTracker::kNoSign
                                         : static_cast<int>(kSigns.indexOf(accidental)) - 2;
                    xml[voice.toInt() - 1].push_back({written + octave, sign});
                }
            }
            QVERIFY(!r.hasError());
            QCOMPARE(fifths, key.fifths);
            QCOMPARE(canvas.Layout().fifths, key.fifths);
            for (const CStaffLayout::CChordColumn& c : canvas.Layout().chords)
                for (int v = 0; v < 4; ++v)
                    staff[3 - v].push_back({QString::fromStdString(NoteName(
                                                c.heads[static_cast<std::size_t>(v)].note)),
                                            c.heads[static_cast<std::size_t>(v)].sign});
            for (int line = 0; line < 4; ++line) {
                QCOMPARE(xml[line].size(), chords.size());
                for (std::size_t i = 0; i < chords.size(); ++i) {
                    const QString where =
                        QStringLiteral("%1 %2, chord %3 voice %4")
                            .arg(QLatin1String(name), QLatin1String(minor ? "moll" : "dur"))
                            .arg(i)
                            .arg(line);
                    QVERIFY2(xml[line][i] == staff[line][i], qPrintable(where));
                }
            }
        }
    }
}

QTEST_MAIN(StaffViewTest)
#include "StaffViewTest.moc"
