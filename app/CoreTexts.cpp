// Texts that the window shows but the core (which knows no Qt) holds: the topic names and the
// name of the built-in synthesizer. Listed here so that the translation files have them; the
// window translates them with Tr() where it shows them.
#include "CoreTexts.h"

#include "Translate.h"
#include "output/Backends.h"

#include <QtGlobal>

namespace varto {

namespace {

// The same texts as generator/TopicRules.h, in the same order.
[[maybe_unused]] constexpr const char* kTopicTexts[] = {
    QT_TRANSLATE_NOOP("varto", "1 - Главные трезвучия"),
    QT_TRANSLATE_NOOP("varto", "2 - Секстаккорды главных трезвучий"),
    QT_TRANSLATE_NOOP("varto", "3 - Проходящие и вспомогательные квартсекстаккорды"),
    QT_TRANSLATE_NOOP("varto", "4 - Основной доминантсептаккорд"),
    QT_TRANSLATE_NOOP("varto", "5 - Обращения доминантсептаккорда"),
    QT_TRANSLATE_NOOP("varto", "6 - Трезвучие с обращениями II ступени"),
    QT_TRANSLATE_NOOP("varto", "7 - Гармонический мажор"),
    QT_TRANSLATE_NOOP("varto", "8 - Трезвучие с обращениями VI ступени"),
    QT_TRANSLATE_NOOP("varto", "9 - Септаккорд с обращениями II ступени"),
    QT_TRANSLATE_NOOP("varto", "10 - Септаккорд с обращениями VII ступени"),
    QT_TRANSLATE_NOOP("varto", "11 - Нонаккорд доминанты и II ступени"),
    QT_TRANSLATE_NOOP("varto", "12 - Полная диатоника"),
};

constexpr const char* kBuiltInSynthText =
    QT_TRANSLATE_NOOP("varto", "Встроенный синтезатор (FluidSynth)");

} // namespace

QString DeviceDisplayName(const std::string& name) {
    if (name == detail::kBuiltInSynthName)
        return Tr(kBuiltInSynthText);
    return QString::fromStdString(name);
}

} // namespace varto
