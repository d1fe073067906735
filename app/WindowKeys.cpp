#include "WindowKeys.h"

#include "DialogTemplate.h"
#include "MainDlg.h"
#include "model/Random.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#endif
#ifdef VARTO_HAVE_DICTATION
#include "DictationPanel.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStringList>

#include <functional>
#include <memory>

namespace varto {

namespace {

// Presses a button as a click does, where it can be pressed now.
void Press(QWidget* control) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

void AddKey(CMainDlg& dialog, const QKeySequence& key, std::function<void()> action) {
    auto* shortcut = new QShortcut(key, &dialog);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, std::move(action));
}

void SetTip(QWidget* control, const QString& text, const QKeySequence& key) {
    if (control)
        control->setToolTip(WithKey(text, key));
}

void SetKeyTips(CMainDlg& d) {
    // The degree symbols keep their Russian marks in every language; the tooltip says what
    // they mean.
    if (QWidget* sequence = d.GetDlgItem(IDC_SEQUENCE))
        sequence->setToolTip(QCoreApplication::translate(
            "varto", "Знаки ступеней: г — пониженная VI ступень в мажоре (гармонический мажор), "
                     "м — повышенная VI ступень в миноре (мелодический минор), н — натуральная "
                     "VII ступень в миноре (натуральный минор)"));
    SetTip(d.GetDlgItem(IDOK),
           QCoreApplication::translate("varto", "Составить новую последовательность"),
           kGenerateKey);
    SetTip(d.GetDlgItem(IDC_PLAY),
           QCoreApplication::translate("varto", "Воспроизвести последовательность"), kPlayStopKey);
    SetTip(d.GetDlgItem(IDC_STOP),
           QCoreApplication::translate("varto", "Остановить воспроизведение"), kPlayStopKey);
    SetTip(d.GetDlgItem(IDC_SHOW),
           QCoreApplication::translate("varto", "Показать последовательность"), kShowHideKey);
    SetTip(d.GetDlgItem(IDC_HIDE),
           QCoreApplication::translate("varto", "Скрыть последовательность"), kShowHideKey);
    SetTip(d.GetDlgItem(IDC_ABOUT), QCoreApplication::translate("varto", "О приложении"),
           kAboutKey);
#ifdef VARTO_HAVE_STAFF_VIEW
    if (CStaffPanel* panel = CStaffPanel::Of(d))
        SetTip(panel->ExportButton(),
               QCoreApplication::translate("varto",
                                           "Записать последовательность в файл MIDI или MusicXML"),
               kExportKey);
#endif
}

#ifdef VARTO_HAVE_DICTATION
// Where the answer and its exercise wait for the next start.
constexpr const char* kKeptAnswerKey = "dictation/keptAnswer";
constexpr const char* kKeptExerciseKey = "dictation/keptExercise";
#endif

// The rooms' keys, and what the rooms' own rows do where the window is wider than its natural
// size: the answer line, the palette, the findings and the marks widen with it, so that the
// buttons at their right stay beside them.
void InstallRoomKeys(CMainDlg& dialog) {
    CMainDlg* d = &dialog;
    for (int r = 0; r < kRoomCount; ++r) {
        const auto room = static_cast<ERoom>(r);
        if (d->HasRoom(room))
            AddKey(dialog, RoomKey(room), [d, room] { d->SelectRoom(room); });
    }
    AddKey(dialog, kNextRoomKey, [d] {
        int r = static_cast<int>(d->Room());
        do
            r = (r + 1) % kRoomCount;
        while (!d->HasRoom(static_cast<ERoom>(r)));
        d->SelectRoom(static_cast<ERoom>(r));
    });
    // The status line widens, and About with it at the right.
    if (QWidget* status = d->GetDlgItem(IDC_STATUS))
        d->SetGrowth(status, {0, 0, false});
    for (const char* name : {"answerLine", "keyboardChord"})
        if (auto* control = d->findChild<QWidget*>(QString::fromLatin1(name)))
            d->SetGrowth(control, {0, 0, false});
    // The findings list gives up its empty lines with the sequence box, down to three.
    if (auto* findings = d->findChild<QWidget*>(QStringLiteral("findingsList"))) {
        const int least = 3 * findings->fontMetrics().lineSpacing() + 8;
        d->SetGrowth(findings, {0, 0, false, 0, least});
    }

#ifdef VARTO_HAVE_DICTATION
    CDictationPanel* panel = CDictationPanel::Of(dialog);
    if (!panel)
        return;
    // The dictation's buttons by their keys, where the dictation's room is shown.
    const auto press = [d](QWidget* button) {
        return [d, button] {
            if (d->Room() == ERoom::Dictation)
                Press(button);
        };
    };
    AddKey(dialog, kCheckAnswerKey, press(panel->CheckButton()));
    AddKey(dialog, QKeySequence(Qt::CTRL | Qt::Key_Enter), press(panel->CheckButton()));
    AddKey(dialog, kTonicKey, press(panel->TonicButton()));
    AddKey(dialog, kReplayKey, press(panel->ReplayButton()));
    AddKey(dialog, kNextExerciseKey, press(panel->NextButton()));
    SetTip(panel->CheckButton(), QCoreApplication::translate("varto", "Проверить ответ"),
           kCheckAnswerKey);
    SetTip(panel->TonicButton(), QCoreApplication::translate("varto", "Сыграть тонику"), kTonicKey);
    if (QWidget* replay = panel->ReplayButton())
        replay->setToolTip(WithKey(replay->toolTip(), kReplayKey));
    SetTip(panel->NextButton(), QCoreApplication::translate("varto", "Следующее упражнение"),
           kNextExerciseKey);
    // "Сдаюсь", where the dictation has it.
    if (auto* giveUp = d->findChild<QPushButton*>(QStringLiteral("giveUpButton"))) {
        AddKey(dialog, kGiveUpKey, press(giveUp));
        giveUp->setToolTip(WithKey(giveUp->toolTip(), kGiveUpKey));
    }
    // An answer typed and not yet checked is asked about before the window closes: one that
    // was never marked, or that was typed anew after a wrong one was.
    QLineEdit* answer = panel->AnswerLine();
    auto marked = std::make_shared<QString>();
    const auto remember = [panel, answer, marked] {
        if (panel->Tries() > 0)
            *marked = answer->text();
    };
    QObject::connect(panel->CheckButton(), &QAbstractButton::clicked, panel, remember);
    QObject::connect(answer, &QLineEdit::returnPressed, panel, remember);
    // Ended by the system, the window keeps the answer with the exercise it answers; the next
    // start composes that exercise again from its seed and puts the answer back.
    d->m_keepTypedWork = [panel, answer](QSettings& settings) {
        // The exercise's fields in their table's order, then the seed.
        const CExerciseSettings& e = panel->Exercise();
        QStringList fields;
        for (const CExerciseField& f : kExerciseFields)
            fields << QString::number(f.get(e));
        fields << QString::number(e.seed);
        settings.setValue(QLatin1String(kKeptAnswerKey), answer->text());
        settings.setValue(QLatin1String(kKeptExerciseKey), fields.join(QLatin1Char(' ')));
        settings.sync();
    };
    d->m_restoreTypedWork = [d, answer](QSettings& settings) {
        const QString text = settings.value(QLatin1String(kKeptAnswerKey)).toString();
        const QStringList fields =
            settings.value(QLatin1String(kKeptExerciseKey)).toString().split(QLatin1Char(' '));
        settings.remove(QLatin1String(kKeptAnswerKey));
        settings.remove(QLatin1String(kKeptExerciseKey));
        const auto count = static_cast<qsizetype>(kExerciseFields.size());
        if (text.isEmpty() || fields.size() != count + 1)
            return;
        CExerciseSettings e;
        bool ok = true;
        for (qsizetype i = 0; i < count && ok; ++i) {
            const CExerciseField& f = kExerciseFields[static_cast<std::size_t>(i)];
            const int value = fields[i].toInt(&ok);
            ok = ok && f.range.Holds(value);
            f.set(e, value);
        }
        const std::uint32_t seed = ok ? fields[count].toUInt(&ok) : 0;
        if (!ok)
            return;
        e.seed = seed;
        d->SelectRoom(ERoom::Dictation);
        d->SetExercise(e);
        d->UpdateData(false);
        d->OnRandomClicked();
        Srand(seed);
        d->OnOK();
        answer->setText(text);
        answer->setFocus();
    };
    d->m_hasTypedWork = [panel, answer, marked] {
        const QString typed = answer->text().trimmed();
        return !answer->isReadOnly() && !typed.isEmpty() && !panel->Checked() &&
               (panel->Tries() == 0 || typed != marked->trimmed());
    };
#endif
}

} // namespace

QKeySequence RoomKey(ERoom room) {
    switch (room) {
    case ERoom::Exercise:
        return QKeySequence(Qt::CTRL | Qt::Key_1);
    case ERoom::Dictation:
        return QKeySequence(Qt::CTRL | Qt::Key_2);
    case ERoom::Check:
        return QKeySequence(Qt::CTRL | Qt::Key_3);
    }
    return {};
}

QString WithKey(const QString& text, const QKeySequence& key) {
    return QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

void InstallWindowKeys(CMainDlg& dialog) {
    CMainDlg* d = &dialog;
    AddKey(dialog, kPlayStopKey, [d] {
        // A check box with the focus is ticked by Space, as everywhere.
        if (auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
            box && d->isAncestorOf(box)) {
            box->click();
            return;
        }
        if (d->IsPlaying())
            Press(d->GetDlgItem(IDC_STOP));
        else
            Press(d->GetDlgItem(IDC_PLAY));
    });
    AddKey(dialog, kGenerateKey, [d] { Press(d->GetDlgItem(IDOK)); });
    AddKey(dialog, kShowHideKey,
           [d] { Press(d->GetDlgItem(d->m_strSequence.empty() ? IDC_SHOW : IDC_HIDE)); });
    AddKey(dialog, kAboutKey, [d] { Press(d->GetDlgItem(IDC_ABOUT)); });
#ifdef VARTO_HAVE_STAFF_VIEW
    if (CStaffPanel* panel = CStaffPanel::Of(dialog))
        AddKey(dialog, kExportKey, [panel] { Press(panel->ExportButton()); });
#endif
    SetKeyTips(dialog);
    InstallRoomKeys(dialog);
}

} // namespace varto
