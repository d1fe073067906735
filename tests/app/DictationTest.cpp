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
#include "model/Random.h"
#include "output/MidiMessage.h"
#include "output/Notation.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <ctime>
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

class CDictationTest : public test::CWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_data;

    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->show();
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

    // Generate, type an answer with one chord on the wrong degree, Check: that chord is marked
    // wrong in its degree only and coloured in the sequence box and on the staff, the score
    // says so, and the result is in the history with the seed that composes the exercise again.
    void generateTypeAndCheck() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(4);
        SetLength(dlg, 6);
        Generate(dlg);
        QCOMPARE(dlg.m_progression.size(), 6u);
        QCOMPARE(dlg.m_strSequence, std::string()); // hidden: the student answers by ear
        QVERIFY(panel.AnswerLine()->isEnabled());

        const std::vector<CDegreeSymbol> right = RightSymbols(dlg.m_progression);
        panel.AnswerLine()->setFocus();
        QTest::keyClicks(panel.AnswerLine(), AnswerWithOneWrong(right, 2));
        Click(panel.CheckButton());

        QVERIFY(panel.Checked());
        const CExerciseMark& m = panel.LastMark();
        for (std::size_t i = 0; i < right.size(); ++i) {
            QCOMPARE(m.chords[i].degree, i != 2);
            QVERIFY(m.chords[i].figure && m.chords[i].marks);
        }
        QCOMPARE(m.halfPoints, 6 * 4 - 2);
        QVERIFY2(panel.ResultLabel()->text().contains(QStringLiteral("Баллы: 11 из 12 (92%)")),
                 qPrintable(panel.ResultLabel()->text()));
        QVERIFY(panel.AnswerLine()->isReadOnly());
        QVERIFY(!panel.CheckButton()->isEnabled());

        // The progression is shown, the wrong chord coloured.
        QCOMPARE(dlg.m_strSequence, BuildSequenceText(dlg.m_progression).text);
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

        // The history holds the result; its seed and settings compose the same exercise, as the
        // command line's grade does.
        CHistory::COpened opened = CHistory::Open(CHistory::DefaultPath());
        QCOMPARE(static_cast<int>(opened.kind), 0);
        const std::vector<CExerciseRecord> records = opened.history->Records();
        QCOMPARE(records.size(), 1u);
        const CExerciseRecord& r = records[0];
        QCOMPARE(r.source, std::string("window"));
        QCOMPARE(r.topic, 4);
        QCOMPARE(r.seed, panel.Seed());
        QCOMPARE(r.halfPoints, 22);
        QCOMPARE(r.rightSymbols, dlg.m_strSequence);
        CHarmonyCore again;
        again.m_nTopic = r.topic;
        again.m_nKey = r.key;
        again.m_nMode = r.mode;
        again.m_nMeter = r.meter;
        again.m_nLength = static_cast<std::int16_t>(r.length);
        Srand(r.seed);
        again.ComposeProgression();
        QCOMPARE(BuildSequenceText(again.m_progression).text, r.rightSymbols);

        // Next: a new exercise, the answer line free again.
        Click(panel.NextButton());
        QVERIFY(!panel.Checked());
        QVERIFY(!panel.AnswerLine()->isReadOnly());
        QVERIFY(panel.AnswerLine()->text().isEmpty());
        QCOMPARE(dlg.m_strSequence, std::string());
    }

    // Chord 3 replayed alone, by its key and by a click on its place in the answer line: the
    // device gets the program changes, that chord's four notes and one reset, nothing else.
    // Each replay is a hearing; the tonic is not.
    void oneChordAloneAndTheTonic() {
        CTestDlg& dlg = Open();
        CDictationPanel& panel = Panel(dlg);
        Generate(dlg);
        const CChord chord = dlg.m_progression[2];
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
        for (QPushButton* b : panel.PaletteButtons())
            QVERIFY(panel.AnswerLine()->parentWidget()->rect().contains(
                b->geometry().translated(b->parentWidget()->pos())));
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
            QVERIFY2(ContainsAnySymbol(dlg.m_progression, weak),
                     BuildSequenceText(dlg.m_progression).text.c_str());
            QVERIFY(panel.ResultLabel()->text().contains(QStringLiteral("есть аккорд")));
            // The same seed and settings give the same exercise.
            CHarmonyCore again;
            again.m_nTopic = 5;
            again.m_nLength = 5;
            Srand(panel.Seed());
            ComposeWithWeakSpot(again, weak);
            QCOMPARE(BuildSequenceText(again.m_progression).text,
                     BuildSequenceText(dlg.m_progression).text);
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
            panel.AnswerLine()->setText(AnswerWithOneWrong(RightSymbols(dlg.m_progression), 1));
            Click(panel.CheckButton());
        }
        Click(panel.StatisticsButton());
        CStatisticsDialog* s = panel.Statistics();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->Chart()->series().size(), 1);
        QCOMPARE(s->Totals()->item(0, 0)->text(), QStringLiteral("2"));
        QCOMPARE(s->Totals()->item(1, 2)->text(), QStringLiteral("6 из 8"));
        QVERIFY(s->Confusions()->rowCount() >= 1);
        s->TopicFilter()->setCurrentIndex(1); // topic 1: nothing there
        QCOMPARE(s->Confusions()->rowCount(), 0);

        const QString path = m_data->filePath(QStringLiteral("export"));
        s->SetFileChooser([path] { return path; });
        s->OnExportClicked();
        QFile csv(path + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QVERIFY(lines[0].startsWith("id,time,topic"));
        QCOMPARE(lines.size(), 4); // header, two rows, the final newline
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
