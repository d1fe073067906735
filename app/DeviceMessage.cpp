/*
 * Turns the synthesizer's failure reason, a plain string, into a translated message for the user.
 * The driver names are cut out of the reason first, and the message is then built around them, so
 * advice still comes out when the reason names no drivers.
 */
#include "DeviceMessage.h"

#include "output/MidiDevice.h"

#include <QCoreApplication>

namespace varto {

QStringList AudioDriversTried(const std::string& reason) {
    const QString text = QString::fromStdString(reason);
    const QString marker = QString::fromLatin1(kAudioDriversTriedText);
    const qsizetype from = text.indexOf(marker);
    if (from < 0)
        return {};
    // Skips the marker itself, so that only the comma-separated names after it are read.
    const qsizetype start = from + marker.size();
    qsizetype end = text.indexOf(QLatin1Char(')'), start);
    // Without a closing parenthesis the list runs to the end of the reason.
    if (end < 0)
        end = text.size();
    QStringList drivers;
    // Blank pieces are dropped: "alsa, , jack)" yields "alsa" and "jack".
    for (const QString& name : text.mid(start, end - start).split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty())
            drivers << name.trimmed();
    return drivers;
}

QString BuiltInSynthAdvice(const std::string& reason) {
    QString advice = QCoreApplication::translate("varto", "Встроенный синтезатор не запустился.");
    const QStringList drivers = AudioDriversTried(reason);
    // The sentence about drivers is left out entirely rather than shown with an empty list.
    if (!drivers.isEmpty())
        advice += QLatin1Char(' ') +
                  QCoreApplication::translate("varto", "Опробованные звуковые драйверы: %1.")
                      .arg(drivers.join(QStringLiteral(", ")));
    advice += QStringLiteral("\n\n") + QCoreApplication::translate("varto", "Что можно сделать:");
    const QString steps[] = {
        QCoreApplication::translate("varto", "выбрать другое устройство в списке;"),
        QCoreApplication::translate(
            "varto", "указать звуковой драйвер в переменной окружения VARTO_AUDIO_DRIVER "
                     "(pulseaudio, pipewire, jack или alsa) и запустить Varto снова;"),
        QCoreApplication::translate(
            "varto", "установить звуковой шрифт General MIDI (пакет fluid-soundfont-gm) или "
                     "указать его файл в переменной VARTO_SOUNDFONT."),
    };
    for (const QString& step : steps)
        advice += QStringLiteral("\n\u2022 ") + step;
    return advice;
}

} // namespace varto
