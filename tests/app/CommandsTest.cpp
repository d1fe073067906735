// The window's commands: Generate, Show, Hide, Play and Stop, a playback started from within a
// generation, and closing the window while a command runs.
#include "DialogTemplate.h"
#include "SequenceBox.h"
#include "WindowTest.h"
#include "model/Random.h"
#include "output/MidiMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

using namespace varto;
using varto::test::CTestDlg;
using varto::test::MakeChord;

namespace {

// Drives the main dialog with simulated clicks and keys, then compares its controls, its members
// and the device events recorded in m_system with fixed expectations. Apart from the test that
// measures drawn pixels, a test opens the dialog, prepares settings or a progression, and runs a
// command. Generate and Play return only once they have ended, so anything to be seen or done
// midway happens in the composer's m_onDraw hook or in a chordSounding handler. A replaced hook
// must go on calling the previous one, kept as pump, because that is how the window handles its
// events while it composes.
constexpr const char* kReady = "Готовность";

// Goes through key events, so the edit reacts as it does to a user. Delete comes first, which
// leaves the field empty even when the new text is empty.
void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// I - IV6 - II6/5 - V7 with an added fourth - I, in C major.
std::vector<CChord> CadenceInC() {
    // The arguments are the root degree counted from 0, the number of chord tones, the inversion
    // and the notes from bass to soprano; so (1, 4, 1) is II6/5. The fourth chord adds the tonic,
    // the minor flag and a trailing 3, which gives the added fourth.
    return {
        MakeChord(0, 3, 0, {48, 55, 64, 72}), MakeChord(3, 3, 1, {45, 53, 65, 72}),
        MakeChord(1, 4, 1, {41, 50, 62, 69}), MakeChord(4, 4, 0, {43, 53, 59, 67}, 0, false, 3),
        MakeChord(0, 3, 0, {48, 55, 64, 72}),
    };
}

// In A minor: V with the natural seventh degree sung (G, not G sharp), then IV with the raised
// sixth degree sung (F sharp).
std::vector<CChord> MarkedChordsInAMinor() {
    CChord v = MakeChord(4, 3, 0, {52, 59, 64, 67}, 9, true);
    // m_scale holds pitch classes counted from C, not distances from the tonic: the soprano's 67
    // is 7 modulo 12. The scale entry, the sung note and m_voiceDegree have to agree, or the chord
    // contradicts itself.
    v.m_scale[6] = 7;
    v.m_voiceDegree[3] = 6;
    CChord iv = MakeChord(3, 3, 0, {50, 57, 62, 66}, 9, true);
    // The same for the sixth degree, index 5: the soprano's 66 is 6 modulo 12, F sharp.
    iv.m_scale[5] = 6;
    iv.m_voiceDegree[3] = 5;
    return {v, iv};
}

// The baseline offset of the character at `position`, as the box formats it.
double OffsetAt(QTextEdit* box, int position) {
    // A cursor's charFormat describes the character before it, hence the step of one. The position
    // must be less than the length of the text.
    QTextCursor cursor(box->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().baselineOffset();
}

} // namespace

class CCommandsTest : public test::CWindowTest {
    Q_OBJECT

private Q_SLOTS:
    // ---- Generate

    void generateComposesAndEndsReady() {
        CTestDlg& dlg = Open();
        // A fixed seed makes the drawn chords the same on each run.
        Srand(2024);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(3); // the dominant seventh chord
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("6"));
        // Old text is put into the box first, so that finding it empty at the end proves that
        // Generate cleared it.
        dlg.m_strSequence = "I - V - I";
        dlg.UpdateData(false);

        QString statusAtFirstDraw;
        bool generateEnabledDuring = true;
        auto pump = dlg.Composer().m_onDraw;
        // The empty string doubles as the "not seen yet" flag, so only the first draw is recorded.
        // It is read before pump(), while no event handled by this draw can have changed the
        // status or the button.
        dlg.Composer().m_onDraw = [&] {
            if (statusAtFirstDraw.isEmpty()) {
                statusAtFirstDraw = dlg.Item<QLabel>(IDC_STATUS)->text();
                generateEnabledDuring = dlg.GetDlgItem(IDOK)->isEnabled();
            }
            pump();
        };
        QSignalSpy generated(&dlg, &CMainDlg::progressionGenerated);
        Click(dlg, IDOK);

        QCOMPARE(statusAtFirstDraw, QStringLiteral("Генерация (прошло 0 сек.)"));
        QVERIFY(!generateEnabledDuring);
        QCOMPARE(dlg.Progression().size(), std::size_t{6});
        for (const CChord& chord : dlg.Progression())
            QVERIFY(chord.m_root >= 0 && chord.m_root <= 6);
        QVERIFY(dlg.Composer().HasTopicFeature());
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(), QString::fromUtf8(kReady));
        QCOMPARE(dlg.m_nSeconds, 0);
        QVERIFY(dlg.GetDlgItem(IDOK)->isEnabled());
        QVERIFY(dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText().isEmpty()); // until Show
        QCOMPARE(generated.count(), 1);
    }

    void generateWithRandomSettingsShowsThem() {
        CTestDlg& dlg = Open();
        Srand(77);
        Click(dlg, IDC_RANDOM);
        Click(dlg, IDOK);
        // With the random box ticked the length is drawn too, from 5 to 15. The checks below
        // compare the controls with the exercise, since the drawn values must also be written back
        // for the user to see.
        QVERIFY(dlg.m_exercise.length >= 5 && dlg.m_exercise.length <= 15);
        QCOMPARE(dlg.Progression().size(), static_cast<std::size_t>(dlg.m_exercise.length));
        QCOMPARE(dlg.Item<QLineEdit>(IDC_LENGTH)->text(), QString::number(dlg.m_exercise.length));
        QCOMPARE(dlg.Item<QComboBox>(IDC_KEY)->currentIndex(), dlg.m_exercise.key);
        QCOMPARE(dlg.Item<QComboBox>(IDC_MODE)->currentIndex(), dlg.m_exercise.mode);
        QCOMPARE(dlg.Item<QComboBox>(IDC_METER)->currentIndex(), dlg.m_exercise.meter);
    }

    // A setting changed while the window composes (the controls read in by the topic list's
    // handler) reaches the composer: the chords drawn after it are in the new key.
    void aKeyChangedWhileComposingIsComposedIn() {
        CTestDlg& dlg = Open();
        Srand(9);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(0);
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("40"));
        // The window's clock moves on a millisecond a draw: it dispatches every few draws.
        auto now = std::make_shared<std::uint32_t>(0);
        // The pair is "what time is it" and "wait at most this long"; waiting just moves the
        // counter on, so no real time passes. The counter is shared and captured by value because
        // the dialog keeps the clock beyond this function's locals.
        dlg.UseClock({[now] { return *now; }, [now](std::uint32_t maxMs) { *now += maxMs; }});
        bool changed = false;
        auto pump = dlg.Composer().m_onDraw;
        dlg.Composer().m_onDraw = [&] {
            ++*now;
            if (!changed) {
                // Set before the handler is called, so a draw reached from inside it could not
                // change the key a second time.
                changed = true;
                dlg.Item<QComboBox>(IDC_KEY)->setCurrentIndex(7); // G
                // Selecting a key in the list is not enough for this test: the topic handler is
                // what reads the controls into the exercise while composing goes on.
                dlg.OnTopicChanged();
            }
            pump();
        };
        dlg.OnOK();
        QVERIFY(changed);
        QCOMPARE(dlg.m_exercise.key, 7);
        // The last chord is checked because early ones may have been placed before the change; 7
        // is the pitch class of G.
        QCOMPARE(dlg.Progression().back().m_tonic, std::int16_t{7});
    }

    // While it composes, the window answers: the timer's seconds reach the status line. The
    // window's clock moves on a millisecond with every rule asked, and the rules refuse every
    // chord for the first 1.3 s of it.
    void longGenerationKeepsTheWindowAlive() {
        CTestDlg& dlg = Open();
        Srand(5);
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("4"));
        auto now = std::make_shared<std::uint32_t>(0);
        dlg.UseClock({[now] { return *now; }, [now](std::uint32_t maxMs) { *now += maxMs; }});
        // Each question costs a millisecond, so the first 1300 are refused and the 1301st is the
        // first to reach the real rule. The qualified call names the base version directly; an
        // unqualified one could come back into this hook and recurse.
        dlg.voiceLeading = [&](int index) {
            return ++*now > 1300 && dlg.Composer().CHarmonyCore::CheckVoiceLeading(index);
        };
        QStringList seen;
        auto pump = dlg.Composer().m_onDraw;
        // Here pump() runs first, so a status written by the timer during this draw is already
        // visible when it is read. Only changes are kept, which keeps the failure message short.
        dlg.Composer().m_onDraw = [&] {
            pump();
            const QString status = dlg.Item<QLabel>(IDC_STATUS)->text();
            if (seen.isEmpty() || seen.last() != status)
                seen << status;
        };
        dlg.OnOK();
        QVERIFY2(seen.contains(QStringLiteral("Генерация (прошло 1 сек.)")),
                 qPrintable(seen.join(QLatin1Char('|'))));
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(), QString::fromUtf8(kReady));
    }

    // ---- Show and Hide

    void showLowersFiguresAndRaisesMarks() {
        CTestDlg& dlg = Open();
        auto* box = dlg.Item<QTextEdit>(IDC_SEQUENCE);
        dlg.SetProgression(CadenceInC());
        QSignalSpy shown(&dlg, &CMainDlg::sequenceShown);
        Click(dlg, IDC_SHOW);

        const QString text = QStringLiteral("I - IV6 - II6/5 - V74 - I");
        QCOMPARE(box->toPlainText(), text);
        QCOMPARE(dlg.m_strSequence, text.toStdString());
        QCOMPARE(box->document()->defaultFont().family(), QStringLiteral("Times"));
        QCOMPARE(shown.count(), 1);

        const QFont font = box->document()->defaultFont();
        // The offset is a percentage that depends on the font, so it is computed from the box's
        // own font for 2.5 points instead of being written as a number.
        const double shift = BaselineOffsetPercent(font, 2.5);
        QVERIFY(shift > 0);
        // Counting from 0, the 6 of IV6 is at 6, "6/5" at 12 to 14 and the 7 of V74 at 19, all
        // lowered. The added fourth follows at 20 and is raised.
        const QList<int> figures = {6, 12, 13, 14, 19};
        const QList<int> marks = {20};
        for (int q = 0; q < text.size(); ++q) {
            const double expected = figures.contains(q) ? -shift : marks.contains(q) ? shift : 0.0;
            // qFuzzyCompare is unreliable when a value is zero, and most expected offsets are;
            // adding 1.0 to both sides avoids that.
            QVERIFY2(qFuzzyCompare(1.0 + OffsetAt(box, q), 1.0 + expected),
                     qPrintable(QStringLiteral("character %1 '%2'").arg(q).arg(text.at(q))));
        }
        // The caret at the start, nothing selected.
        QVERIFY(!box->textCursor().hasSelection());
        QCOMPARE(box->textCursor().position(), 0);

        // The status line's write-backs leave the formats alone; a second Show gives the same.
        dlg.OnTimer(1);
        QCOMPARE(OffsetAt(box, 19), -shift);
        Click(dlg, IDC_SHOW);
        QCOMPARE(box->toPlainText(), text);
        QCOMPARE(OffsetAt(box, 19), -shift);
        QCOMPARE(OffsetAt(box, 20), shift);
        QCOMPARE(OffsetAt(box, 18), 0.0);

        Click(dlg, IDC_HIDE);
        QVERIFY(box->toPlainText().isEmpty());
        QVERIFY(dlg.m_strSequence.empty());
    }

    // A raised character stands 2.5 points above its neighbours on the screen.
    void theShiftIsTwoAndAHalfPoints() {
        QTextDocument document;
        document.setDocumentMargin(20);
        document.setDefaultFont(SequenceFont());
        // Two equal letters with flat feet: any difference between their lowest dark rows comes
        // from the shift alone.
        document.setPlainText(QStringLiteral("HH"));
        QTextCursor cursor(&document);
        // Selects the second letter only; the first stays on the baseline as the reference.
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(LoweredFormat(SequenceFont()));
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            document.drawContents(&painter);
        }
        const QTextLine line = document.firstBlock().layout()->lineAt(0);
        // Searches upwards from the bottom edge and returns the lowest row with a dark pixel
        // between x0 and x1, or -1 when there is none.
        auto bottomRow = [&](int x0, int x1) {
            for (int y = image.height() - 1; y >= 0; --y)
                for (int x = x0; x < x1; ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        return y;
            return -1;
        };
        const int margin = 20;
        const int split = margin + static_cast<int>(line.cursorToX(1));
        const int end = margin + static_cast<int>(line.cursorToX(2));
        // Rows grow downwards, so a lowered second letter gives a positive drop. One pixel is
        // trimmed from each side to keep the neighbour's edge out of the strip.
        const int drop = bottomRow(split + 1, end - 1) - bottomRow(margin + 1, split - 1);
        const double points = drop * 72.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        // The drop is a whole number of pixels, so a margin of one point is allowed either way: at
        // 96 dots per inch a pixel is 0.75 points, and 3 pixels give 2.25.
        QVERIFY2(points > 1.5 && points < 3.5, qPrintable(QString::number(points)));
    }

    // The marks are the second character of "Vн", at 1, and the last of "IVм", at 7. Both must be
    // raised, while the numerals before them stay on the baseline.
    void showMarksInMinor() {
        CTestDlg& dlg = Open();
        auto* box = dlg.Item<QTextEdit>(IDC_SEQUENCE);
        dlg.SetProgression(MarkedChordsInAMinor());
        dlg.OnShowClicked();
        QCOMPARE(box->toPlainText(), QStringLiteral("Vн - IVм"));
        QVERIFY(OffsetAt(box, 1) > 0);
        QVERIFY(OffsetAt(box, 7) > 0);
        QCOMPARE(OffsetAt(box, 0), 0.0);
        QCOMPARE(OffsetAt(box, 6), 0.0);
    }

    // Unlike Play, Show reports nothing when there is no progression; the box just stays empty.
    void showWithNothingGenerated() {
        CTestDlg& dlg = Open();
        dlg.OnShowClicked();
        QVERIFY(dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText().isEmpty());
        QVERIFY(dlg.messages.isEmpty());
    }

    // ---- Play and Stop

    void playWithoutProgression() {
        CTestDlg& dlg = Open();
        Click(dlg, IDC_PLAY);
        QCOMPARE(dlg.messages,
                 QStringList{QStringLiteral("Последовательность аккордов не генерирована")});
        // The missing progression is noticed before the device is touched, so no open is even
        // attempted.
        QCOMPARE(m_system.opens, 0);
        QVERIFY(m_system.events.empty());
        QVERIFY(dlg.GetDlgItem(IDC_PLAY)->isEnabled());
    }

    void playSendsTheChordsAndHighlightsEachSymbol() {
        CTestDlg& dlg = Open();
        auto* box = dlg.Item<QTextEdit>(IDC_SEQUENCE);
        dlg.SetProgression({
            MakeChord(0, 3, 0, {48, 55, 64, 72}),
            MakeChord(3, 3, 1, {45, 53, 65, 72}),
            MakeChord(4, 4, 0, {43, 53, 59, 67}),
        });
        dlg.OnShowClicked();
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("999")); // 60 ms a chord
        dlg.Item<QComboBox>(IDC_SOPRANO_PROGRAM)->setCurrentIndex(40);
        dlg.Item<QComboBox>(IDC_ALTO_PROGRAM)->setCurrentIndex(41);
        dlg.Item<QComboBox>(IDC_TENOR_PROGRAM)->setCurrentIndex(42);
        dlg.Item<QComboBox>(IDC_BASS_PROGRAM)->setCurrentIndex(43);
        dlg.Item<QSlider>(IDC_ALTO_VOLUME)->setValue(100);
        dlg.Item<QSlider>(IDC_BASS_VOLUME)->setValue(1);

        std::vector<std::pair<int, int>> highlights;
        // The signal also comes when a selection is cleared, so only calls that find a selection
        // count as highlights.
        connect(box, &QTextEdit::selectionChanged, this, [&] {
            const QTextCursor cursor = box->textCursor();
            if (cursor.hasSelection())
                highlights.emplace_back(cursor.selectionStart(), cursor.selectionEnd());
        });
        const int disabled[] = {IDC_DEVICE,
                                IDC_SOPRANO_PROGRAM,
                                IDC_ALTO_PROGRAM,
                                IDC_TENOR_PROGRAM,
                                IDC_BASS_PROGRAM,
                                IDC_SOPRANO_VOLUME,
                                IDC_ALTO_VOLUME,
                                IDC_TENOR_VOLUME,
                                IDC_BASS_VOLUME,
                                IDC_TEMPO,
                                IDC_TEMPO_SPIN,
                                IDC_PLAY,
                                IDOK,
                                IDC_SHOW,
                                IDC_HIDE,
                                IDC_ABOUT};
        const int enabled[] = {IDC_STOP,   IDC_TOPIC,       IDC_KEY,    IDC_MODE,    IDC_METER,
                               IDC_LENGTH, IDC_LENGTH_SPIN, IDC_RANDOM, IDC_SEQUENCE};
        QStringList wrong;
        QString statusWhilePlaying;
        // Failures are collected in a list because QVERIFY inside a lambda would leave only the
        // lambda, and the test would run on. One look at the first chord is enough for the whole
        // playback's control states.
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index != 0)
                return;
            statusWhilePlaying = dlg.Item<QLabel>(IDC_STATUS)->text();
            for (int id : disabled)
                if (dlg.GetDlgItem(id)->isEnabled())
                    wrong << QStringLiteral("%1 enabled").arg(id);
            for (int id : enabled)
                if (!dlg.GetDlgItem(id)->isEnabled())
                    wrong << QStringLiteral("%1 disabled").arg(id);
        });

        Click(dlg, IDC_PLAY);

        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QCOMPARE(statusWhilePlaying, QStringLiteral("Проигрывание (прошло 0 сек.)"));
        // Channels 0 to 3 are bass, tenor, alto and soprano, the reverse of the order in which the
        // programs are set above. The programs are sent once, before the first chord. Only alto
        // and bass volumes were moved, to 100 and 1; the other two voices sound at 127.
        const std::vector<std::uint32_t> expected = {
            ProgramChange(0, 43), ProgramChange(1, 42), ProgramChange(2, 41), ProgramChange(3, 40),
            NoteOn(0, 48, 1),     NoteOn(1, 55, 127),   NoteOn(2, 64, 100),   NoteOn(3, 72, 127),
            NoteOn(0, 45, 1),     NoteOn(1, 53, 127),   NoteOn(2, 65, 100),   NoteOn(3, 72, 127),
            NoteOn(0, 43, 1),     NoteOn(1, 53, 127),   NoteOn(2, 59, 100),   NoteOn(3, 67, 127),
        };
        QCOMPARE(m_system.Words(), expected);
        // Every chord ends with a reset, and the k-th reset comes no earlier than k chord times
        // after the first note-on (the playback keeps to that grid).
        QCOMPARE(m_system.Resets(), 3);
        std::uint32_t firstOnset = 0;
        bool started = false;
        std::uint32_t chords = 0;
        for (const CRecordedEvent& event : m_system.events) {
            // The status is in the low byte, and its upper half is 0x9 for a note-on on any
            // channel. At 60 ms a chord the three resets may come no earlier than 60, 120 and 180
            // ms after the first onset, less the one millisecond allowed.
            if (!event.reset && (event.word & 0xF0) == 0x90 && !started) {
                firstOnset = event.time;
                started = true;
            } else if (event.reset) {
                ++chords;
                // (one millisecond for the truncation of the two clocks)
                QVERIFY(event.time + 1 >= firstOnset + chords * ChordTimeMs(999));
            }
        }
        // Start and end positions in "I - IV6 - V7", the end exclusive: V7 takes characters 10 and
        // 11, so its pair is 10 and 12.
        const std::vector<std::pair<int, int>> symbols = {{0, 1}, {4, 7}, {10, 12}}; // I, IV6, V7
        QCOMPARE(highlights, symbols);

        QVERIFY(!box->textCursor().hasSelection());
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(), QString::fromUtf8(kReady));
        QCOMPARE(dlg.m_nSeconds, 0);
        for (int id : disabled)
            QVERIFY(dlg.GetDlgItem(id)->isEnabled());
        QCOMPARE(m_system.opens, 1);
        QCOMPARE(m_system.openedNumber, 0);
    }

    // The device is opened by the first Play that succeeds, and kept.
    void theDeviceIsOpenedOnce() {
        CTestDlg& dlg = Open();
        dlg.SetProgression({MakeChord(0, 3, 0, {48, 55, 64, 72})});
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("999"));
        auto* devices = dlg.Item<QComboBox>(IDC_DEVICE);

        m_system.failOpen = true;
        devices->setCurrentIndex(1);
        Click(dlg, IDC_PLAY);
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("Невозможно открыть устройство вывода")});
        QCOMPARE(dlg.details, QStringList{QString::fromStdString(m_system.failReason)});
        QVERIFY(m_system.events.empty());
        QVERIFY(dlg.GetDlgItem(IDC_PLAY)->isEnabled());
        QVERIFY(!dlg.IsDeviceOpen());

        m_system.failOpen = false;
        devices->setCurrentIndex(2);
        Click(dlg, IDC_PLAY);
        QCOMPARE(m_system.openedNumber, 2);
        // Another choice in the list no longer matters once a device is open: the next Play still
        // uses number 2. The count of 1 also shows that the failed attempt is not counted as an
        // open.
        devices->setCurrentIndex(0);
        Click(dlg, IDC_PLAY);
        QCOMPARE(m_system.opens, 1);
        QCOMPARE(m_system.openedNumber, 2);
        QCOMPARE(m_system.Resets(), 2);
    }

    // With the sequence hidden the playback sounds the same, and highlights nothing.
    void playWithTheSequenceHidden() {
        CTestDlg& dlg = Open();
        dlg.SetProgression(
            {MakeChord(0, 3, 0, {48, 55, 64, 72}), MakeChord(4, 3, 0, {43, 55, 62, 71})});
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("999"));
        int highlights = 0;
        auto* box = dlg.Item<QTextEdit>(IDC_SEQUENCE);
        connect(box, &QTextEdit::selectionChanged, this,
                [&] { highlights += box->textCursor().hasSelection() ? 1 : 0; });
        Click(dlg, IDC_PLAY);
        // Four program changes and two chords of four notes.
        QCOMPARE(m_system.Words().size(), std::size_t{12});
        QCOMPARE(highlights, 0);
    }

    // Stop in the middle of a long chord silences it at once and ends the playback; Stop while
    // nothing plays leaves nothing behind for the next Play.
    void stopMidChord() {
        CTestDlg& dlg = Open();
        dlg.SetProgression(CadenceInC());
        dlg.OnShowClicked();
        Click(dlg, IDC_STOP);                                        // nothing plays
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("1")); // a minute a chord
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            // The timer lets this handler return first, so that Stop arrives while the playback is
            // waiting out the chord.
            if (index == 0)
                QTimer::singleShot(30, &dlg, [&] { Click(dlg, IDC_STOP); });
        });
        QElapsedTimer clock;
        clock.start();
        Click(dlg, IDC_PLAY);
        QVERIFY(clock.elapsed() < 30000); // far less than the chord's minute

        QCOMPARE(m_system.Words().size(), std::size_t{8}); // four programs, one chord
        QCOMPARE(m_system.Resets(), 2);                    // Stop's own, and the chord's end
        QVERIFY(m_system.events.back().reset);
        QVERIFY(!dlg.Item<QTextEdit>(IDC_SEQUENCE)->textCursor().hasSelection());
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(), QString::fromUtf8(kReady));
        QCOMPARE(dlg.m_nSeconds, 0);
        QVERIFY(dlg.GetDlgItem(IDC_PLAY)->isEnabled());
        QVERIFY(dlg.GetDlgItem(IDOK)->isEnabled());
    }

    // Play stays available during a generation; when it ends there, the Generate button stays
    // disabled until the generation has finished, and no second generation starts.
    void playDuringAGeneration() {
        CTestDlg& dlg = Open();
        Srand(11);
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("4"));
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("999"));
        QSignalSpy generated(&dlg, &CMainDlg::progressionGenerated);
        bool played = false;
        bool generateEnabledAfterPlay = true;
        bool generateEnabledDuringPlay = true;
        auto pump = dlg.Composer().m_onDraw;
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index == 0)
                generateEnabledDuringPlay = dlg.GetDlgItem(IDOK)->isEnabled();
        });
        dlg.Composer().m_onDraw = [&] {
            pump();
            // The flag is set before Play is clicked, so that draws reached from inside it, and
            // later ones, do not start another playback.
            if (played || !dlg.IsGenerating())
                return;
            played = true;
            Click(dlg, IDC_PLAY); // as if dispatched from the builder's hook
            generateEnabledAfterPlay = dlg.GetDlgItem(IDOK)->isEnabled();
            // Generate is tried both ways, by a click on the disabled button and by a direct call
            // of its handler, and neither may start a second generation; progressionGenerated is
            // counted once below.
            Click(dlg, IDOK);
            dlg.OnOK();
            dlg.OnShowClicked(); // the progression as far as it is built
        };
        dlg.OnOK();

        QVERIFY(played);
        QVERIFY(!generateEnabledDuringPlay);
        QVERIFY(!generateEnabledAfterPlay);
        QCOMPARE(generated.count(), 1);
        QVERIFY(dlg.GetDlgItem(IDOK)->isEnabled());
        QCOMPARE(dlg.Progression().size(), std::size_t{4});
        // Four program changes and four chords of four notes, 20 words: the progression was played
        // exactly once.
        QCOMPARE(m_system.Words().size(), std::size_t{4 + 4 * 4});
    }

    // ---- Closing while a command runs

    void closingDuringAGeneration_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("Esc") << true;
    }
    void closingDuringAGeneration() {
        QFETCH(bool, escape);
        CTestDlg& dlg = Open();
        dlg.UseClock(test::FakeClock());
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("8"));
        // Refusing every chord means that only closing the window can end this generation.
        dlg.voiceLeading = [](int) { return false; }; // never done by itself
        int draws = 0;
        int drawsAfterClose = -1;
        auto pump = dlg.Composer().m_onDraw;
        dlg.Composer().m_onDraw = [&] {
            pump();
            // -1 means not closed yet. The 300th draw sets the counter to 0 and closes the window
            // from inside the hook; later draws only count up, and at most one is tolerated.
            if (drawsAfterClose >= 0) {
                ++drawsAfterClose;
            } else if (++draws == 300) {
                drawsAfterClose = 0;
                if (escape)
                    QTest::keyClick(&dlg, Qt::Key_Escape);
                else
                    dlg.close();
            }
        };
        // DoModal blocks until the window closes, so the click is queued beforehand and delivered
        // by the dialog's own event loop.
        QTimer::singleShot(0, &dlg, [&] { Click(dlg, IDOK); });
        const int result = dlg.DoModal();

        QCOMPARE(result, static_cast<int>(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.IsGenerating());
        QVERIFY(dlg.LastComposeResult().aborted);
        QVERIFY2(drawsAfterClose <= 1, qPrintable(QString::number(drawsAfterClose)));
    }

    void closingDuringAPlayback() {
        CTestDlg& dlg = Open();
        // The fake clock drives the chord's minute, while the QElapsedTimer below measures real
        // time and catches a close that would wait for it.
        dlg.UseClock(test::FakeClock());
        dlg.SetProgression(CadenceInC());
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("1"));
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index == 0) // closed while the first chord sounds
                QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
        });
        QTimer::singleShot(0, &dlg, [&] { Click(dlg, IDC_PLAY); });
        QElapsedTimer clock;
        clock.start();
        const int result = dlg.DoModal();

        QCOMPARE(result, static_cast<int>(QDialog::Rejected));
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(!dlg.IsPlaying());
        QCOMPARE(m_system.Words().size(), std::size_t{8});
        QVERIFY(m_system.events.back().reset); // nothing left sounding
        // Between playbacks the device stays open; closing the window is what releases it.
        QVERIFY(!m_system.deviceOpen);
        QVERIFY(!dlg.IsDeviceOpen());
    }
};

// Supplies main(), which creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(CCommandsTest)
#include "CommandsTest.moc"
