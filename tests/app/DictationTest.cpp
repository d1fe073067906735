// Harmonic dictation through the window: Generate, type an answer, Check; the marks, the colours
// in the sequence box and on the staff, the score, the stored result; one chord replayed alone,
// the tonic, the palette; "Слабые места" with a prepared history; the statistics window.
#include "DialogTemplate.h"
#include "DictationPanel.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "StatisticsDialog.h"
#include "WindowTest.h"
#include "dictation/History.h"
#include "dictation/WeakSpots.h"
#include "generator/TopicRules.h"
#include "model/Random.h"
#include "model/Vocabulary.h"
#include "output/MidiMessage.h"
#include "output/Notation.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace varto;
using varto::test::CTestDlg;

namespace {

QString SymbolText(const CDegreeSymbol& s) {
    return QString::fromStdString(FormatSymbol(s));
}

// The right symbols with the one at `wrong` on another degree (figure and marks kept).
QString AnswerWithOneWrong(const std::vector<CDegreeSymbol>& right, std::size_t wrong) {
    QStringList parts;
    for (std::size_t i = 0; i < right.size(); ++i) {
        CDegreeSymbol s = right[i];
        if (i == wrong)
            s.degree = (s.degree + 3) % 7;
        parts << SymbolText(s);
    }
    return parts.join(QStringLiteral(" - "));
}

} // namespace

// An exercise of four chords in `topic`, at noon `back` days before today, marked `halfPoints` of
// its 16 half points.
CExerciseRecord NoonResult(int back, int topic, int halfPoints) {
    CExerciseRecord r;
    r.time = QDateTime(QDate::currentDate().addDays(-back), QTime(12, 0)).toSecsSinceEpoch();
    r.topic = topic;
    r.length = 4;
    r.maxHalfPoints = 16;
    r.halfPoints = halfPoints;
    return r;
}

class CDictationTest : public test::CWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_data;

    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->UseClock(test::FakeClock()); // playing and closing take no real time
        m_dlg->show();
        m_dlg->SelectRoom(ERoom::Dictation);
        // The fastest tempo: a chord lasts 60 ms.
        auto* tempo = m_dlg->Item<QLineEdit>(IDC_TEMPO);
        tempo->selectAll();
        QTest::keyClicks(tempo, QStringLiteral("999"));
        return *m_dlg;
    }
    static CDictationPanel& Panel(const CTestDlg& dlg) {
        CDictationPanel* panel = CDictationPanel::Of(dlg);
        Q_ASSERT(panel);
        return *panel;
    }
    static void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    static void Generate(CTestDlg& dlg) { Click(dlg.GetDlgItem(IDOK)); }
    static void SetLength(CTestDlg& dlg, int length) {
        auto* edit = dlg.Item<QLineEdit>(IDC_LENGTH);
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(length));
    }

private Q_SLOTS:
    void init() {
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    }
    void cleanup() {
        CWindowTest::cleanup();
        m_data.reset();
    }

    // In a window shorter than the room, the empty marks give up their lines; the marks of a
    // check take them back, whole.
    void theMarksTakeBackTheirLinesInAShortWindow() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        QLabel* marks = panel.ResultLabel();
        dlg.resize(dlg.width(), dlg.NaturalSize(ERoom::Dictation).height() - 120);
        QCoreApplication::processEvents();
        QCOMPARE(marks->height(), 0);
        SetLength(dlg, 4);
        Generate(dlg);
        panel.AnswerLine()->setText(BuildSequenceText(dlg.Progression()).text.c_str());
        Click(panel.CheckButton());
        QVERIFY(!marks->text().isEmpty());
        QVERIFY2(marks->height() >= marks->heightForWidth(marks->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(marks->height())
                                .arg(marks->heightForWidth(marks->width()))));
    }

    // Generate, type an answer with one chord on the wrong degree, Check: that chord is marked
    // wrong (its figure and marks earn nothing on the wrong degree), the score says so, the
    // progression stays hidden and "Ещё раз" and "Сдаюсь" are offered; the first try is in the
    // history with the seed that composes the exercise again. "Ещё раз" plays it again and the
    // second try, right, shows the progression; the history keeps both tries, the statistics
    // count the first. "Следующее" composes the next exercise and plays it.
    void generateTypeCheckAndTryAgain() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(4);
        SetLength(dlg, 6);
        Generate(dlg);
        QCOMPARE(dlg.Progression().size(), 6u);
        QCOMPARE(dlg.m_strSequence, std::string()); // hidden: the student answers by ear
        QVERIFY(panel.AnswerLine()->isEnabled());
        QVERIFY(!panel.AgainButton()->isVisibleTo(&dlg));

        const std::vector<CDegreeSymbol> right = RightSymbols(dlg.Progression());
        panel.AnswerLine()->setFocus();
        QTest::keyClicks(panel.AnswerLine(), AnswerWithOneWrong(right, 2));
        Click(panel.CheckButton());

        QVERIFY(panel.Checked());
        QVERIFY(!panel.Done());
        QCOMPARE(panel.Tries(), 1);
        const CExerciseMark& m = panel.LastMark();
        for (std::size_t i = 0; i < right.size(); ++i) {
            QCOMPARE(m.chords[i].degree, i != 2);
            QCOMPARE(m.chords[i].figure && m.chords[i].marks, i != 2);
        }
        QCOMPARE(m.halfPoints, 5 * 4);
        QVERIFY2(panel.ResultLabel()->text().contains(QStringLiteral("Баллы: 10 из 12 (83%)")),
                 qPrintable(panel.ResultLabel()->text()));
        QVERIFY(panel.AnswerLine()->isReadOnly());
        QVERIFY(panel.AgainButton()->isVisibleTo(&dlg));
        QVERIFY(panel.GiveUpButton()->isVisibleTo(&dlg));
        QVERIFY(!panel.CheckButton()->isVisibleTo(&dlg));
        QCOMPARE(dlg.m_strSequence, std::string()); // still hidden: another try may come

        CHistory::COpened opened = CHistory::Open(CHistory::DefaultPath());
        QCOMPARE(static_cast<int>(opened.kind), 0);
        std::vector<CExerciseRecord> records = opened.history->Records();
        QCOMPARE(records.size(), 1u);
        const CExerciseRecord first = records[0];
        QCOMPARE(first.source, std::string("window"));
        QCOMPARE(first.topic, 4);
        QCOMPARE(first.seed, panel.Seed());
        QCOMPARE(first.halfPoints, 20);
        QCOMPARE(first.attempt, 1);
        QVERIFY(!first.givenUp);
        QCOMPARE(first.rightSymbols, BuildSequenceText(dlg.Progression()).text);
        CHarmonyCore again;
        again.m_nTopic = first.topic;
        again.m_nKey = first.key;
        again.m_nMode = first.mode;
        again.m_nMeter = first.meter;
        again.m_nLength = static_cast<std::int16_t>(first.length);
        QCOMPARE(first.style, dlg.m_exercise.style); // the style it was composed in
        again.m_nStyle = first.style;
        Srand(first.seed);
        again.ComposeProgression();
        QCOMPARE(BuildSequenceText(again.m_progression).text, first.rightSymbols);

        // Again: heard once more, answered once more, right this time.
        const int hearings = panel.Hearings();
        Click(panel.AgainButton());
        QVERIFY(!panel.Checked());
        QCOMPARE(panel.Hearings(), hearings + 1);
        QVERIFY(!panel.AnswerLine()->isReadOnly());
        QVERIFY(panel.CheckButton()->isVisibleTo(&dlg));
        panel.AnswerLine()->setText(BuildSequenceText(dlg.Progression()).text.c_str());
        Click(panel.CheckButton());
        QVERIFY(panel.Done());
        QCOMPARE(panel.Tries(), 2);
        QVERIFY(!panel.CheckButton()->isEnabled());
        QVERIFY(!panel.AgainButton()->isVisibleTo(&dlg));
        QCOMPARE(dlg.m_strSequence, BuildSequenceText(dlg.Progression()).text);
        QVERIFY2(panel.ResultLabel()->text().contains(QStringLiteral("(попытка 2)")),
                 qPrintable(panel.ResultLabel()->text()));
        records = opened.history->Records();
        QCOMPARE(records.size(), 2u);
        QCOMPARE(records[1].attempt, 2);
        QCOMPARE(records[1].halfPoints, 24);
        const CTotals totals = opened.history->Totals();
        QCOMPARE(totals.exercises, 1);
        QCOMPARE(totals.halfPoints, 20);

        // Next: a new exercise, the answer line free again, and heard at once.
        Click(panel.NextButton());
        QVERIFY(!panel.Checked() && !panel.Done());
        QCOMPARE(panel.Tries(), 0);
        QVERIFY(!panel.AnswerLine()->isReadOnly());
        QVERIFY(panel.AnswerLine()->text().isEmpty());
        QCOMPARE(dlg.m_strSequence, std::string());
        QCOMPARE(panel.Hearings(), 1);
    }

    // "Сдаюсь" after a wrong answer: the progression is shown, the wrong chord coloured in the
    // sequence box and on the staff, and the try is stored as given up.
    void giveUpShowsTheProgression() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        SetLength(dlg, 6);
        Generate(dlg);
        panel.AnswerLine()->setText(AnswerWithOneWrong(RightSymbols(dlg.Progression()), 2));
        Click(panel.CheckButton());
        Click(panel.GiveUpButton());
        QVERIFY(panel.Done());
        QVERIFY(panel.GaveUp());
        QVERIFY(panel.AnswerLine()->isReadOnly());
        QVERIFY(!panel.GiveUpButton()->isVisibleTo(&dlg));
        QCOMPARE(dlg.m_strSequence, BuildSequenceText(dlg.Progression()).text);
        auto* box = dlg.Item<QTextEdit>(IDC_SEQUENCE);
        const std::u32string text = DecodeUtf8(dlg.m_strSequence);
        int pos = 0;
        for (int i = 0; i < 6; ++i) {
            const CCharRange r = SymbolRangeAt(text, pos);
            QTextCursor c(box->document());
            c.setPosition(r.first + 1); // the format of the symbol's first character
            const bool red = c.charFormat().foreground().color() == CDictationPanel::WrongColour();
            QCOMPARE(red, i == 2);
            pos = r.last + 3;
        }
        const std::vector<QColor> colours = CStaffPanel::Of(dlg)->View()->Canvas()->ChordColours();
        QCOMPARE(colours.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            QCOMPARE(colours[i].isValid() ? colours[i] : QColor(),
                     i == 2 ? CDictationPanel::WrongColour() : QColor());
        CHistory::COpened opened = CHistory::Open(CHistory::DefaultPath());
        const std::vector<CExerciseRecord> records = opened.history->Records();
        QCOMPARE(records.size(), 1u);
        QVERIFY(records[0].givenUp);
    }

    // The window's marking, answer by answer: what the answer does to the progression that was
    // played, and the points lost, the chords left out and the extra ones that come of it.
    void theMarkingTable() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(4);
        SetLength(dlg, 6);
        using CEdit = std::function<void(std::vector<CDegreeSymbol>&)>;
        struct CCase {
            const char* name;
            CEdit edit;
            int lost, missing, extra;
        };
        auto otherDegree = [](CDegreeSymbol s) {
            s.degree = (s.degree + 3) % 7;
            return s;
        };
        // Two neighbours on different degrees change places.
        auto swapNeighbours = [](std::vector<CDegreeSymbol>& v) {
            std::size_t a = 1;
            while (a + 2 < v.size() && v[a].degree == v[a + 1].degree)
                ++a;
            std::swap(v[a], v[a + 1]);
        };
        const CCase cases[] = {
            {"all right", [](auto&) {}, 0, 0, 0},
            {"one missing", [](auto& v) { v.erase(v.begin() + 2); }, 4, 1, 0},
            {"first missing", [](auto& v) { v.erase(v.begin()); }, 4, 1, 0},
            {"one extra", [&](auto& v) { v.insert(v.begin() + 3, otherDegree(v[3])); }, 1, 0, 1},
            {"extra at the end", [&](auto& v) { v.push_back(otherDegree(v.back())); }, 1, 0, 1},
            {"swapped", swapNeighbours, 8, 0, 0},
            {"wrong degree", [&](auto& v) { v[2] = otherDegree(v[2]); }, 4, 0, 0},
            {"wrong figure",
             [](auto& v) { v[2].figure = v[2].figure == EFigure::k6 ? EFigure::k64 : EFigure::k6; },
             1, 0, 0},
        };
        for (const CCase& c : cases) {
            Generate(dlg);
            std::vector<CDegreeSymbol> typed = RightSymbols(dlg.Progression());
            c.edit(typed);
            QStringList parts;
            for (const CDegreeSymbol& s : typed)
                parts << SymbolText(s);
            panel.AnswerLine()->setText(parts.join(QStringLiteral(" - ")));
            Click(panel.CheckButton());
            const CExerciseMark& m = panel.LastMark();
            QVERIFY2(m.maxHalfPoints - m.halfPoints == c.lost, c.name);
            QVERIFY2(m.missing == c.missing && m.extra == c.extra, c.name);
            QVERIFY(panel.Checked());
            QCOMPARE(panel.Done(), c.lost == 0);
        }
    }

    // An empty answer, or one with a word that is no chord symbol, is given back: the word is
    // named below the line and selected in it, nothing is stored, the exercise stays.
    void anUnreadableAnswerIsGivenBack() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        SetLength(dlg, 4);
        Generate(dlg);
        Click(panel.CheckButton());
        QVERIFY2(panel.ResultLabel()->text().contains(QStringLiteral("Ответ пуст")),
                 qPrintable(panel.ResultLabel()->text()));
        panel.AnswerLine()->setText(QStringLiteral("I - IV - Vx7 - I"));
        Click(panel.CheckButton());
        QVERIFY2(panel.ResultLabel()->text().contains(QStringLiteral("«Vx7» (аккорд 3")),
                 qPrintable(panel.ResultLabel()->text()));
        QCOMPARE(panel.AnswerLine()->selectedText(), QStringLiteral("Vx7"));
        QCOMPARE(panel.Tries(), 0);
        QVERIFY(!panel.AnswerLine()->isReadOnly());
        QVERIFY(panel.CheckButton()->isEnabled());
        QCOMPARE(dlg.m_strSequence, std::string());
        QCOMPARE(panel.History().Count(), 0);
        // Put right, it is marked.
        panel.AnswerLine()->setText(BuildSequenceText(dlg.Progression()).text.c_str());
        Click(panel.CheckButton());
        QVERIFY(panel.Checked());
        QCOMPARE(panel.History().Count(), 1);
    }

    // Chord 3 replayed alone, by its key and by a click on its place in the answer line: the
    // device gets the program changes, that chord's four notes and one reset, nothing else.
    // Each replay is a hearing; the tonic is not.
    void oneChordAloneAndTheTonic() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        Generate(dlg);
        const CChord chord = dlg.Progression()[2];
        std::vector<std::uint32_t> expected;
        const int programs[4] = {dlg.m_nBassProgram, dlg.m_nTenorProgram, dlg.m_nAltoProgram,
                                 dlg.m_nSopranoProgram};
        const int velocities[4] = {dlg.m_nBassVolume, dlg.m_nTenorVolume, dlg.m_nAltoVolume,
                                   dlg.m_nSopranoVolume};
        for (int v = 0; v < 4; ++v)
            expected.push_back(ProgramChange(v, programs[v]));
        for (int v = 0; v < 4; ++v)
            expected.push_back(
                NoteOn(v, chord.GetNote(static_cast<std::int16_t>(v)), velocities[v]));

        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.GetDlgItem(IDOK)->setFocus();
        m_system.events.clear();
        QTest::keyClick(dlg.GetDlgItem(IDOK), Qt::Key_3);
        QCOMPARE(m_system.Words(), expected);
        QCOMPARE(m_system.Resets(), 1);
        QCOMPARE(panel.Hearings(), 1);

        m_system.events.clear();
        QLineEdit* answer = panel.AnswerLine();
        answer->setText(QStringLiteral("I - IV6 - V7 - I"));
        // Between the V and the 7 of "V7", past the frame and the margin of the line.
        const int x = answer->contentsRect().left() + 4 +
                      answer->fontMetrics().horizontalAdvance(answer->text().left(10));
        QTest::mouseClick(answer, Qt::LeftButton, {}, QPoint(x, answer->height() / 2));
        QCOMPARE(m_system.Words(), expected);
        QCOMPARE(panel.Hearings(), 2);

        // The tonic triad of the key: C E G over C in C major.
        m_system.events.clear();
        Click(panel.TonicButton());
        const std::vector<std::uint32_t> words = m_system.Words();
        QCOMPARE(words.size(), 8u);
        QCOMPARE((std::vector<int>{static_cast<int>(words[4] >> 8 & 0x7F) % 12,
                                   static_cast<int>(words[5] >> 8 & 0x7F) % 12,
                                   static_cast<int>(words[6] >> 8 & 0x7F) % 12,
                                   static_cast<int>(words[7] >> 8 & 0x7F) % 12}),
                 (std::vector<int>{0, 0, 4, 7}));
        QCOMPARE(panel.Hearings(), 2);
        m_system.events.clear();
        panel.CadenceBox()->setChecked(true);
        Click(panel.TonicButton());
        QCOMPARE(m_system.Resets(), 4); // I - IV - V - I

        // The whole progression again: a hearing too.
        Click(panel.ReplayButton());
        QCOMPARE(panel.Hearings(), 3);
    }

    // The palette offers the chords of the topic and fills the answer line.
    void thePaletteFillsTheAnswer() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(0);
        dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(1);
        SetLength(dlg, 4);
        Generate(dlg);
        QStringList texts;
        for (QPushButton* b : panel.PaletteButtons())
            texts << b->text();
        QCOMPARE(texts, (QStringList{"I", "IV", "V", "м", "н", "⌫"}));
        auto button = [&](const QString& text) {
            for (QPushButton* b : panel.PaletteButtons())
                if (b->text() == text)
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };
        Click(button("I"));
        Click(button("V"));
        Click(button("н"));
        Click(button("IV"));
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I - Vн - IV"));
        Click(button("⌫"));
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I - Vн"));

        // The last topic has all seven degrees, the ninth chords and the added tones.
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(11);
        dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(0);
        Generate(dlg);
        texts.clear();
        for (QPushButton* b : panel.PaletteButtons())
            texts << b->text();
        for (const char* s : {"III6", "VII4/3", "V9", "II9", "г", "+4", "+6"})
            QVERIFY2(texts.contains(QString::fromUtf8(s)), s);
        // Its chord buttons are the vocabulary's forms in the vocabulary's order, less the
        // incomplete triad (named as its triad), the added tones (buttons of their own) and the
        // triad on VII of major in root position (always diminished, so never heard).
        QStringList forms;
        for (const CChordForm& f : ChordForms(false)) {
            if (f.size == 2 || f.extra != -1 || (f.root == 6 && f.size == 3 && f.inversion == 0))
                continue;
            forms << QString::fromStdString(ChordSymbol(ChordOfForm(f, false)).Text());
        }
        QCOMPARE(texts.mid(0, forms.size()), forms);
        for (QPushButton* b : panel.PaletteButtons())
            QVERIFY(panel.AnswerLine()->parentWidget()->rect().contains(
                b->geometry().translated(b->parentWidget()->pos())));
    }

    // The palette writes only what the answer's reader reads: marks and added tones change the
    // last chord typed.
    void thePaletteWritesWhatIsRead() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(11);
        dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(0);
        SetLength(dlg, 4);
        Generate(dlg);
        auto button = [&](const QString& text) {
            for (QPushButton* b : panel.PaletteButtons())
                if (b->text() == text)
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };
        // Marks and added tones change the last chord as the notation writes it; an added
        // tone goes onto a seventh or ninth chord only, a second click takes it away.
        panel.AnswerLine()->clear();
        Click(button("I"));
        Click(button("+4"));
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I"));
        Click(button("V7"));
        Click(button("+6"));
        Click(button("г"));
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I - V7г6"));
        Click(button("+4"));
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I - V7г4"));
        Click(button("+4"));
        QCOMPARE(panel.AnswerLine()->text(), QStringLiteral("I - V7г"));
        // Whatever the palette writes, the answer's reader reads, in both modes.
        for (int mode : {0, 1}) {
            dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(mode);
            Generate(dlg);
            std::vector<QPushButton*> chordButtons, changeButtons;
            for (QPushButton* b : panel.PaletteButtons()) {
                const QString t = b->text();
                if (t == QStringLiteral("⌫"))
                    continue;
                (ParseSymbol(t.toStdString()).Readable() ? chordButtons : changeButtons)
                    .push_back(b);
            }
            for (QPushButton* chord : chordButtons)
                for (QPushButton* change : changeButtons) {
                    panel.AnswerLine()->clear();
                    Click(chord);
                    Click(change);
                    for (QPushButton* again : changeButtons)
                        Click(again);
                    const QString line = panel.AnswerLine()->text();
                    QVERIFY2(ParseSymbol(line.toStdString()).Readable(), qPrintable(line));
                }
        }
    }

    // With a history in which II6 was heard wrongly at the topic of the triad on II, "Слабые
    // места" composes an exercise that holds II6; the seed stored with it composes it again.
    void weakSpotsWithAPreparedHistory() {
        {
            CHistory::COpened opened = CHistory::Open(CHistory::DefaultPath());
            std::vector<CExerciseRecord> records;
            for (int i = 0; i < 5; ++i) {
                const std::vector<CDegreeSymbol> right = {ParseSymbol("I"), ParseSymbol("II6"),
                                                          ParseSymbol("V"), ParseSymbol("I")};
                const std::vector<CAnswerChord> heard = ParseAnswer("I IV6 V I");
                CExerciseRecord r;
                r.time = std::time(nullptr);
                r.topic = 5;
                r.source = "window";
                FillMarks(r, right, "I IV6 V I", heard, MarkAnswer(right, heard));
                records.push_back(r);
            }
            std::string error;
            QVERIFY(opened.history->Store(records, error));
        }
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(5);
        SetLength(dlg, 5);
        panel.WeakSpotsBox()->setChecked(true);
        const std::vector<CDegreeSymbol> weak = {ParseSymbol("II6")};
        for (int run = 0; run < 3; ++run) {
            Generate(dlg);
            QVERIFY2(ContainsAnySymbol(dlg.Progression(), weak),
                     BuildSequenceText(dlg.Progression()).text.c_str());
            QVERIFY(panel.ResultLabel()->text().contains(QStringLiteral("есть аккорд")));
            // The same seed and settings give the same exercise.
            CHarmonyCore again;
            again.m_nTopic = 5;
            again.m_nLength = 5;
            Srand(panel.Seed());
            ComposeWithWeakSpot(again, weak);
            QCOMPARE(BuildSequenceText(again.m_progression).text,
                     BuildSequenceText(dlg.Progression()).text);
        }
    }

    // The statistics window after two checked exercises: a line of accuracy for the topic,
    // the confusion table, the totals, and the CSV export.
    void theStatisticsWindow() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(2);
        SetLength(dlg, 4);
        for (int i = 0; i < 2; ++i) {
            Generate(dlg);
            panel.AnswerLine()->setText(AnswerWithOneWrong(RightSymbols(dlg.Progression()), 1));
            Click(panel.CheckButton());
        }
        // Three more of the topic, each with its last chord left out: the unanswered chords
        // outnumber the confusions, and still come after them.
        {
            std::vector<CExerciseRecord> left;
            for (int i = 0; i < 3; ++i) {
                const std::vector<CDegreeSymbol> right = {ParseSymbol("I"), ParseSymbol("IV"),
                                                          ParseSymbol("V"), ParseSymbol("I")};
                const std::vector<CAnswerChord> heard = ParseAnswer("I IV V");
                CExerciseRecord r;
                r.time = std::time(nullptr) - 86400 * 30;
                r.topic = 2;
                FillMarks(r, right, "I IV V", heard, MarkAnswer(right, heard));
                left.push_back(r);
            }
            std::string error;
            QVERIFY(panel.History().Store(left, error));
        }
        Click(panel.StatisticsButton());
        CStatisticsDialog* s = panel.Statistics();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->Chart()->series().size(), 1);
        // The legend names the topic by its number in the topic list.
        QCOMPARE(s->Chart()->series()[0]->name(), QStringLiteral("3"));
        QCOMPARE(s->Totals()->item(0, 0)->text(), QStringLiteral("2"));
        // One accuracy, the points' share, with its count; the chords right in full apart.
        QCOMPARE(s->Totals()->item(1, 0)->text(), QStringLiteral("75% (12 из 16)"));
        QCOMPARE(s->Totals()->item(0, 2)->text(), QStringLiteral("5"));
        QCOMPARE(s->Totals()->item(1, 2)->text(), QStringLiteral("75% (30 из 40)"));
        QCOMPARE(s->Totals()->item(2, 2)->text(), QStringLiteral("15 из 20"));
        // What was heard for what first; "нет ответа" (3 times) after the confusions (once or
        // twice each).
        const int rows = s->Confusions()->rowCount();
        QVERIFY(rows >= 2);
        QCOMPARE(s->Confusions()->item(rows - 1, 1)->text(), QStringLiteral("нет ответа"));
        QCOMPARE(s->Confusions()->item(rows - 1, 2)->text(), QStringLiteral("3"));
        for (int r = 0; r + 1 < rows; ++r)
            QVERIFY(s->Confusions()->item(r, 1)->text() != QStringLiteral("нет ответа"));
        s->TopicFilter()->setCurrentIndex(1); // topic 1: nothing there
        QCOMPARE(s->Confusions()->rowCount(), 0);

        const QString path = m_data->filePath(QStringLiteral("export"));
        s->SetFileChooser([path] { return path; });
        s->OnExportClicked();
        QFile csv(path + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QVERIFY(lines[0].startsWith("id,time,topic"));
        QCOMPARE(lines.size(), 7); // header, five rows, the final newline
        QVERIFY(s->StatusText().startsWith(QStringLiteral("Сохранено: ")));
    }

    // The chart's points: one a day at the day's local noon while the days span a few months;
    // over a longer time one a week (counted back from the last day), the week's exercises
    // taken together, midway between its first and last day with results.
    void theChartGoesByDayThenByWeek() {
        CHistory::COpened opened =
            CHistory::Open(m_data->filePath(QStringLiteral("days.sqlite")).toStdString());
        QVERIFY(opened.history);
        // Topic 3 on the days `from` to `to` back from today: full marks on the days an even
        // number back, half on the others.
        auto store = [&](int from, int to) {
            std::vector<CExerciseRecord> records;
            for (int back = from; back <= to; ++back)
                records.push_back(NoonResult(back, 3, back % 2 ? 8 : 16));
            std::string error;
            QVERIFY2(opened.history->Store(records, error), error.c_str());
        };
        auto points = [&] {
            CStatisticsDialog s(*opened.history);
            const QList<QAbstractSeries*> series = s.Chart()->series();
            return series.size() == 1 ? static_cast<QLineSeries*>(series[0])->points()
                                      : QList<QPointF>();
        };
        store(0, 29);
        const QList<QPointF> daily = points();
        QCOMPARE(daily.size(), 30);
        const int today = LocalDay(std::time(nullptr));
        for (int i = 0; i < daily.size(); ++i) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(daily[i].x()));
            QCOMPARE(at.time(), QTime(12, 0));
            QCOMPARE(at.date(), QDate(1970, 1, 1).addDays(today - 29 + i));
            QCOMPARE(daily[i].y(), (29 - i) % 2 ? 50.0 : 100.0);
        }

        store(30, 199); // 200 days: 29 weeks, the first of them 4 days long
        const QList<QPointF> weekly = points();
        QCOMPARE(weekly.size(), 29);
        // The last week, today and the six days before: 4 days of full marks and 3 of half.
        QCOMPARE(weekly.back().y(), 100.0 * (4 * 16 + 3 * 8) / (7 * 16));
        auto noon = [today](int back) {
            return QDateTime(QDate(1970, 1, 1).addDays(today - back), QTime(12, 0))
                .toMSecsSinceEpoch();
        };
        QCOMPARE(static_cast<qint64>(weekly.back().x()), (noon(6) + noon(0)) / 2);
        // The first: the days 196 to 199 back, two of each.
        QCOMPARE(weekly.front().y(), 75.0);
        QCOMPARE(static_cast<qint64>(weekly.front().x()), (noon(199) + noon(196)) / 2);
    }

    // A stretch of a line that is straight is one segment: the weeks of full marks before and
    // after a week and a half of half marks give the line's first and last points and those
    // beside the dip.
    void aStraightStretchIsOneSegment() {
        CHistory::COpened opened =
            CHistory::Open(m_data->filePath(QStringLiteral("flat.sqlite")).toStdString());
        QVERIFY(opened.history);
        std::vector<CExerciseRecord> records;
        for (int back = 0; back < 200; ++back)
            records.push_back(NoonResult(back, 5, back >= 100 && back <= 106 ? 8 : 16));
        std::string error;
        QVERIFY2(opened.history->Store(records, error), error.c_str());
        CStatisticsDialog s(*opened.history);
        const QList<QAbstractSeries*> series = s.Chart()->series();
        QCOMPARE(series.size(), 1);
        const QList<QPointF> points = static_cast<QLineSeries*>(series[0])->points();
        // The weeks counted back from today: 28 (the first, 4 days), 16, then 15 (two days of
        // half marks) and 14 (five), 13, and 0 (the last).
        QList<qreal> accuracies;
        for (const QPointF& p : points)
            accuracies.append(p.y());
        QCOMPARE(accuracies, (QList<qreal>{100, 100, 100.0 * (5 * 16 + 2 * 8) / (7 * 16),
                                           100.0 * (2 * 16 + 5 * 8) / (7 * 16), 100, 100}));
        const int today = LocalDay(std::time(nullptr));
        auto noon = [today](int back) {
            return QDateTime(QDate(1970, 1, 1).addDays(today - back), QTime(12, 0))
                .toMSecsSinceEpoch();
        };
        QCOMPARE(static_cast<qint64>(points[0].x()), (noon(199) + noon(196)) / 2);
        QCOMPARE(static_cast<qint64>(points[1].x()), (noon(118) + noon(112)) / 2);
        QCOMPARE(static_cast<qint64>(points[4].x()), (noon(97) + noon(91)) / 2);
        QCOMPARE(static_cast<qint64>(points[5].x()), (noon(6) + noon(0)) / 2);
    }

    // At its first size the window shows every topic's number in the legend, in a colour of its
    // own, and each of the totals whole, a year's seven-figure points too.
    void theFirstSizeShowsLegendAndTotalsWhole() {
        CHistory::COpened opened =
            CHistory::Open(m_data->filePath(QStringLiteral("year.sqlite")).toStdString());
        QVERIFY(opened.history);
        std::vector<CExerciseRecord> records;
        for (int topic = 0; topic < kTopicCount; ++topic) {
            CExerciseRecord r;
            r.time = std::time(nullptr) - 86400 * 200 * (topic % 2);
            r.topic = topic;
            r.length = 50000;
            r.rightChords = 30717;
            r.halfPoints = 1473035;
            r.maxHalfPoints = 2400000;
            records.push_back(r);
        }
        std::string error;
        QVERIFY2(opened.history->Store(records, error), error.c_str());
        CStatisticsDialog s(*opened.history);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        const QList<QAbstractSeries*> series = s.Chart()->series();
        QCOMPARE(series.size(), kTopicCount);
        QSet<QRgb> colours;
        for (int t = 0; t < kTopicCount; ++t) {
            auto* line = static_cast<QLineSeries*>(series[t]);
            QCOMPARE(line->name(), QString::number(t + 1));
            colours.insert(line->color().rgb());
        }
        QCOMPARE(colours.size(), kTopicCount);
        // The legend under the day axis, inside the chart: each topic's number in its line's
        // colour, each entry whole, the topic's name its tip.
        const CTopicLegend* legend = s.Legend();
        QVERIFY(legend->isVisible());
        QCOMPARE(legend->Entries().size(), std::size_t{kTopicCount});
        const QRect plot = s.Chart()->plotArea().toAlignedRect();
        const QRect inView(legend->mapTo(legend->parentWidget(), QPoint(0, 0)), legend->size());
        QVERIFY2(inView.top() > plot.bottom() + 2 * legend->fontMetrics().height(),
                 "below the day axis's labels and its title");
        QVERIFY(legend->parentWidget()->rect().contains(inView));
        for (int t = 0; t < kTopicCount; ++t) {
            const CTopicLegend::CEntry& entry = legend->Entries()[static_cast<std::size_t>(t)];
            QCOMPARE(entry.text, QString::number(t + 1));
            QCOMPARE(entry.colour, static_cast<QLineSeries*>(series[t])->color());
            const QRect at = legend->EntryRects()[static_cast<std::size_t>(t)];
            QVERIFY(legend->rect().contains(at));
            QHelpEvent help(QEvent::ToolTip, at.center(), legend->mapToGlobal(at.center()));
            QApplication::sendEvent(const_cast<CTopicLegend*>(legend), &help);
            QCOMPARE(QToolTip::text(), entry.tip);
            QCOMPARE(entry.tip, QCoreApplication::translate("varto", kTopicNames[t]));
        }
        // A pixel narrower than its one row, the legend goes on in a second row, every entry
        // inside its width, the last alone under the others.
        CTopicLegend narrow(nullptr);
        narrow.SetEntries(legend->Entries());
        const QSize row = narrow.sizeHint();
        QCOMPARE(narrow.HeightFor(row.width()), row.height());
        QCOMPARE(narrow.HeightFor(row.width() - 1), 2 * row.height());
        narrow.resize(row.width() - 1, 2 * row.height());
        QCOMPARE(narrow.EntryRects().back().top(), row.height());
        QSet<int> tops;
        for (const QRect& at : narrow.EntryRects()) {
            QVERIFY(narrow.rect().contains(at));
            tops.insert(at.top());
        }
        QCOMPARE(tops.size(), 2);
        QTableWidget* totals = s.Totals();
        QCOMPARE(totals->item(1, 2)->text(), QStringLiteral("61% (8838210 из 14400000)"));
        for (int r = 0; r < totals->rowCount(); ++r)
            for (int c = 0; c < totals->columnCount(); ++c) {
                const QString text = totals->item(r, c)->text();
                QVERIFY2(totals->fontMetrics().horizontalAdvance(text) <=
                             totals->visualItemRect(totals->item(r, c)).width(),
                         qPrintable(text));
            }
    }

    // The cadence and the weak spots, once chosen, are chosen at the next start too.
    void theChoicesAreKept() {
        const QString file = m_data->filePath(QStringLiteral("varto.conf"));
        for (bool ticked : {true, false}) {
            for (int run = 0; run < 2; ++run) {
                m_dlg = std::make_unique<CTestDlg>();
                m_dlg->UseSettings(std::make_unique<QSettings>(file, QSettings::IniFormat));
                m_dlg->show();
                CDictationPanel& panel = Panel(*m_dlg);
                if (run == 0) {
                    panel.CadenceBox()->setChecked(ticked);
                    panel.WeakSpotsBox()->setChecked(ticked);
                } else {
                    QCOMPARE(panel.CadenceBox()->isChecked(), ticked);
                    QCOMPARE(panel.WeakSpotsBox()->isChecked(), ticked);
                }
                m_dlg.reset();
            }
        }
    }

    // A history file that cannot be read: the window says where it was moved and goes on.
    void aCorruptHistoryIsMovedAside() {
        const QString folder = m_data->filePath(QStringLiteral("varto"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/history.sqlite"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no database");
        file.close();
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        Generate(dlg);
        panel.AnswerLine()->setText(QStringLiteral("I"));
        Click(panel.CheckButton());
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY2(dlg.messages[0].contains(folder + QStringLiteral("/history.sqlite.corrupt-")),
                 qPrintable(dlg.messages[0]));
        QCOMPARE(panel.History().Count(), 1);
    }
};

QTEST_MAIN(CDictationTest)
#include "DictationTest.moc"
