<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>varto</name>
    <message>
        <source>О программе Varto</source>
        <translation>About Varto</translation>
    </message>
    <message>
        <source>Varto, версия %1</source>
        <translation>Varto, version %1</translation>
    </message>
    <message>
        <source>Упражнения по гармонии</source>
        <translation>Four-part harmony exercises</translation>
    </message>
    <message>
        <source>Автор: команда Varto</source>
        <translation>Author: the Varto team</translation>
    </message>
    <message>
        <source>1 - Главные трезвучия</source>
        <translation>1 - Principal triads</translation>
    </message>
    <message>
        <source>2 - Секстаккорды главных трезвучий</source>
        <translation>2 - Sixth chords of the principal triads</translation>
    </message>
    <message>
        <source>3 - Проходящие и вспомогательные квартсекстаккорды</source>
        <translation>3 - Passing and auxiliary six-four chords</translation>
    </message>
    <message>
        <source>4 - Основной доминантсептаккорд</source>
        <translation>4 - The dominant seventh chord</translation>
    </message>
    <message>
        <source>5 - Обращения доминантсептаккорда</source>
        <translation>5 - Inversions of the dominant seventh chord</translation>
    </message>
    <message>
        <source>6 - Трезвучие с обращениями II ступени</source>
        <translation>6 - The supertonic triad and its inversions</translation>
    </message>
    <message>
        <source>7 - Гармонический мажор</source>
        <translation>7 - Harmonic major</translation>
    </message>
    <message>
        <source>8 - Трезвучие с обращениями VI ступени</source>
        <translation>8 - The submediant triad and its inversions</translation>
    </message>
    <message>
        <source>9 - Септаккорд с обращениями II ступени</source>
        <translation>9 - The supertonic seventh chord and its inversions</translation>
    </message>
    <message>
        <source>10 - Септаккорд с обращениями VII ступени</source>
        <translation>10 - The leading-tone seventh chord and its inversions</translation>
    </message>
    <message>
        <source>11 - Нонаккорд доминанты и II ступени</source>
        <translation>11 - Ninth chords of the dominant and the supertonic</translation>
    </message>
    <message>
        <source>12 - Полная диатоника</source>
        <translation>12 - Full diatonic harmony</translation>
    </message>
    <message>
        <source>Введите целое число.</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>Встроенный синтезатор не запустился.</source>
        <translation>The built-in synthesizer could not start.</translation>
    </message>
    <message>
        <source>Опробованные звуковые драйверы: %1.</source>
        <translation>Audio drivers tried: %1.</translation>
    </message>
    <message>
        <source>Что можно сделать:</source>
        <translation>What you can do:</translation>
    </message>
    <message>
        <source>выбрать другое устройство в списке;</source>
        <translation>choose another device in the list;</translation>
    </message>
    <message>
        <source>указать звуковой драйвер в переменной окружения VARTO_AUDIO_DRIVER (pulseaudio, pipewire, jack или alsa) и запустить Varto снова;</source>
        <translation>name an audio driver in the environment variable VARTO_AUDIO_DRIVER (pulseaudio, pipewire, jack or alsa) and start Varto again;</translation>
    </message>
    <message>
        <source>установить звуковой шрифт General MIDI (пакет fluid-soundfont-gm) или указать его файл в переменной VARTO_SOUNDFONT.</source>
        <translation>install a General MIDI SoundFont (the package fluid-soundfont-gm) or name its file in the variable VARTO_SOUNDFONT.</translation>
    </message>
    <message>
        <source>С&amp;лучайно:</source>
        <translation>&amp;Random:</translation>
    </message>
    <message>
        <source>&amp;Генерация</source>
        <translation>&amp;Generate</translation>
    </message>
    <message>
        <source>&amp;Воспр.</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>&amp;Стоп</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>&amp;Показать последовательность</source>
        <translation>&amp;Show sequence</translation>
    </message>
    <message>
        <source>С&amp;крыть последовательность</source>
        <translation>&amp;Hide sequence</translation>
    </message>
    <message>
        <source>&amp;О приложении...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>Генерация:</source>
        <translation>Generating:</translation>
    </message>
    <message>
        <source>Число аккордов:</source>
        <translation>Chords:</translation>
    </message>
    <message>
        <source>Метр:</source>
        <translation>Meter:</translation>
    </message>
    <message>
        <source>Воспроизведение:</source>
        <translation>Playback:</translation>
    </message>
    <message>
        <source>Устройство:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Тональность:</source>
        <translation>Key:</translation>
    </message>
    <message>
        <source>Темп:</source>
        <translation>Tempo:</translation>
    </message>
    <message>
        <source>Трудность:</source>
        <translation>Topic:</translation>
    </message>
    <message>
        <source>Последовательность:</source>
        <translation>Sequence:</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Cis (Des)</source>
        <translation>C♯ (D♭)</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>Dis (Es)</source>
        <translation>D♯ (E♭)</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>Fis (Ges)</source>
        <translation>F♯ (G♭)</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Gis (As)</source>
        <translation>G♯ (A♭)</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Ais (B)</source>
        <translation>A♯ (B♭)</translation>
    </message>
    <message>
        <source>H</source>
        <translation>B</translation>
    </message>
    <message>
        <source>dur</source>
        <translation>major</translation>
    </message>
    <message>
        <source>moll</source>
        <translation>minor</translation>
    </message>
    <message>
        <source>Готовность</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Генерация (прошло %1 сек.)</source>
        <translation>Generating (%1 s elapsed)</translation>
    </message>
    <message>
        <source>Проигрывание (прошло %1 сек.)</source>
        <translation>Playing (%1 s elapsed)</translation>
    </message>
    <message>
        <source>Настройки по умолчанию</source>
        <translation>Default settings</translation>
    </message>
    <message>
        <source>Решить по басу</source>
        <translation>Solve from the bass</translation>
    </message>
    <message>
        <source>Решить по сопрано</source>
        <translation>Solve from the soprano</translation>
    </message>
    <message>
        <source>Решено: стоимость %1</source>
        <translation>Solved: cost %1</translation>
    </message>
    <message>
        <source>Невозможно открыть устройство вывода</source>
        <translation>Cannot open the output device</translation>
    </message>
    <message>
        <source>Последовательность аккордов не генерирована</source>
        <translation>No chord progression has been generated</translation>
    </message>
    <message>
        <source>Экспорт...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Печать...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Невозможно напечатать</source>
        <translation>Cannot print</translation>
    </message>
    <message>
        <source>Невозможно записать файл</source>
        <translation>Cannot write the file</translation>
    </message>
    <message>
        <source>Fis dur (6 диезов)</source>
        <translation>F♯ major (6 sharps)</translation>
    </message>
    <message>
        <source>Ges dur (6 бемолей)</source>
        <translation>G♭ major (6 flats)</translation>
    </message>
    <message>
        <source>dis moll (6 диезов)</source>
        <translation>D♯ minor (6 sharps)</translation>
    </message>
    <message>
        <source>es moll (6 бемолей)</source>
        <translation>E♭ minor (6 flats)</translation>
    </message>
    <message>
        <source>Строгий стиль</source>
        <translation>Strict style</translation>
    </message>
    <message>
        <source>Составить новую последовательность</source>
        <translation>Compose a new progression</translation>
    </message>
    <message>
        <source>Воспроизвести последовательность</source>
        <translation>Play the progression</translation>
    </message>
    <message>
        <source>Остановить воспроизведение</source>
        <translation>Stop playing</translation>
    </message>
    <message>
        <source>Показать последовательность</source>
        <translation>Show the progression</translation>
    </message>
    <message>
        <source>Скрыть последовательность</source>
        <translation>Hide the progression</translation>
    </message>
    <message>
        <source>О приложении</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Записать последовательность в файл MIDI или MusicXML</source>
        <translation>Write the progression to a MIDI or MusicXML file</translation>
    </message>
    <message>
        <source>Знаки ступеней: г — пониженная VI ступень в мажоре (гармонический мажор), м — повышенная VI ступень в миноре (мелодический минор), н — натуральная VII ступень в миноре (натуральный минор)</source>
        <translation>Marks of the degrees, as Russian harmony courses write them: г lowered sixth degree in major (harmonic major), м raised sixth degree in minor (melodic minor), н natural seventh degree in minor (natural minor)</translation>
    </message>
    <message>
        <source>Встроенный синтезатор (FluidSynth)</source>
        <translation>Varto built-in synthesizer (FluidSynth)</translation>
    </message>
    <message>
        <source>Проверить...</source>
        <translation>Check...</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Замечание: </source>
        <translation>Remark: </translation>
    </message>
    <message>
        <source>Невозможно прочитать файл</source>
        <translation>Cannot read the file</translation>
    </message>
    <message>
        <source>MusicXML, MIDI (*.musicxml *.xml *.mxl *.mid *.midi);;Все файлы (*)</source>
        <translation>MusicXML, MIDI (*.musicxml *.xml *.mxl *.mid *.midi);;All files (*)</translation>
    </message>
    <message>
        <source>Ошибок не найдено</source>
        <translation>No mistakes found</translation>
    </message>
    <message>
        <source>Решить...</source>
        <translation>Solve...</translation>
    </message>
    <message>
        <source>Решить</source>
        <translation>Solve</translation>
    </message>
    <message>
        <source>Исправления</source>
        <translation>Corrections</translation>
    </message>
    <message>
        <source>Исправление: </source>
        <translation>Correction: </translation>
    </message>
    <message>
        <source>Исправить ноты не удаётся: ошибки остаются</source>
        <translation>No change of the notes mends them: the mistakes remain</translation>
    </message>
    <message>
        <source>Устройство вывода перестало принимать сообщения (аккорд %1 из %2)</source>
        <translation>The output device stopped taking messages (chord %1 of %2)</translation>
    </message>
    <message>
        <source>Вход MIDI:</source>
        <translation>MIDI input:</translation>
    </message>
    <message>
        <source>(нет)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Сыграйте аккорд из четырёх звуков</source>
        <translation>Play a chord of four notes</translation>
    </message>
    <message>
        <source>Аккорд: %1</source>
        <translation>Chord: %1</translation>
    </message>
    <message>
        <source>не аккорд курса</source>
        <translation>not a chord of the course</translation>
    </message>
    <message>
        <source>больше четырёх звуков</source>
        <translation>more than four notes</translation>
    </message>
    <message>
        <source>Вход не открывается: %1</source>
        <translation>The input cannot be opened: %1</translation>
    </message>
    <message>
        <source>Упражнение</source>
        <translation>Exercise</translation>
    </message>
    <message>
        <source>Диктант</source>
        <translation>Dictation</translation>
    </message>
    <message>
        <source>Проверка</source>
        <translation>Checking</translation>
    </message>
    <message>
        <source>Составить, показать, воспроизвести, записать и напечатать</source>
        <translation>Compose, show, play, export and print</translation>
    </message>
    <message>
        <source>Записать услышанные аккорды и проверить ответ</source>
        <translation>Write down the chords heard and check the answer</translation>
    </message>
    <message>
        <source>Проверить работу из файла; аккорд, взятый на клавиатуре MIDI</source>
        <translation>Check a work from a file; the chord held on a MIDI keyboard</translation>
    </message>
    <message>
        <source>Ответ диктанта не проверен. Закрыть Varto?</source>
        <translation>The dictation answer has not been checked. Close Varto?</translation>
    </message>
    <message>
        <source>Набранный ответ пропадёт. «Нет» вернёт к нему; Enter в строке ответа его проверит.</source>
        <translation>The typed answer will be lost. “No” goes back to it; Enter in the answer line checks it.</translation>
    </message>
    <message>
        <source>Проверить ответ</source>
        <translation>Check the answer</translation>
    </message>
    <message>
        <source>Сыграть тонику</source>
        <translation>Play the tonic</translation>
    </message>
    <message>
        <source>Следующее упражнение</source>
        <translation>Next exercise</translation>
    </message>
    <message>
        <source>Сохранено: %1</source>
        <translation>Saved: %1</translation>
    </message>
</context>
<context>
    <name>varto::CDictationPanel</name>
    <message>
        <source>Журнал упражнений не читается: %1</source>
        <translation>The exercise log cannot be read: %1</translation>
    </message>
    <message>
        <source>Ответ:</source>
        <translation>Answer:</translation>
    </message>
    <message>
        <source>I - IV6 - V7 - I</source>
        <translation>I - IV6 - V7 - I</translation>
    </message>
    <message>
        <source>Аккорды через пробел или дефис; обращения как 6, 6/4, 7, 6/5, 4/3, 2, 9; знаки н, м, г (или n, m, h)</source>
        <translation>Chords separated by spaces or hyphens; inversions as 6, 6/4, 7, 6/5, 4/3, 2, 9; the marks н, м, г (or n, m, h)</translation>
    </message>
    <message>
        <source>Проверить ответ</source>
        <translation>Check answer</translation>
    </message>
    <message>
        <source>Тоника</source>
        <translation>Tonic</translation>
    </message>
    <message>
        <source>I–IV–V–I</source>
        <translation>I–IV–V–I</translation>
    </message>
    <message>
        <source>«Тоника» играет каденцию вместо тонического трезвучия</source>
        <translation>“Tonic” plays a cadence instead of the tonic triad</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>Вся последовательность; один аккорд: клавиши 1–9 или щелчок по его месту в ответе или на нотном стане</source>
        <translation>The whole progression; one chord: keys 1–9 or a click on its place in the answer or on the staff</translation>
    </message>
    <message>
        <source>Слабые места</source>
        <translation>Weak spots</translation>
    </message>
    <message>
        <source>Сочинять, пока в последовательности нет аккорда, в котором чаще всего ошибались</source>
        <translation>Compose until the progression holds a chord that was most often got wrong</translation>
    </message>
    <message>
        <source>Следующее</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Статистика...</source>
        <translation>Statistics...</translation>
    </message>
    <message>
        <source>Журнал упражнений не читается. Он перенесён в %1, начат новый журнал.</source>
        <translation>The exercise log cannot be read. It was moved to %1 and a new log was started.</translation>
    </message>
    <message>
        <source>Журнал упражнений %1 записан более новой версией Varto и оставлен как есть; результаты этого сеанса не сохранятся.</source>
        <translation>The exercise log %1 was written by a newer version of Varto and is left as it is; the results of this session will not be kept.</translation>
    </message>
    <message>
        <source>Журнал упражнений недоступен; результаты этого сеанса не сохранятся.</source>
        <translation>The exercise log is not available; the results of this session will not be kept.</translation>
    </message>
    <message>
        <source>В упражнении есть аккорд, в котором вы чаще всего ошибались в этой теме.</source>
        <translation>The exercise holds a chord you most often got wrong in this topic.</translation>
    </message>
    <message>
        <source>Слабых мест в этой теме пока нет (или с этими настройками их не сочинить): обычное упражнение.</source>
        <translation>No weak spots in this topic yet (or none can be composed with these settings): an ordinary exercise.</translation>
    </message>
    <message>
        <source>Прослушиваний: %1</source>
        <translation>Hearings: %1</translation>
    </message>
    <message>
        <source>повышенная VI ступень</source>
        <translation>raised sixth degree</translation>
    </message>
    <message>
        <source>натуральная VII ступень</source>
        <translation>natural seventh degree</translation>
    </message>
    <message>
        <source>пониженная VI ступень</source>
        <translation>lowered sixth degree</translation>
    </message>
    <message>
        <source>с квартой</source>
        <translation>with an added fourth</translation>
    </message>
    <message>
        <source>с секстой</source>
        <translation>with an added sixth</translation>
    </message>
    <message>
        <source>убрать последний аккорд</source>
        <translation>remove the last chord</translation>
    </message>
    <message>
        <source>Баллы: %1 из %2 (%3%), верных аккордов: %4 из %5</source>
        <translation>Score: %1 of %2 (%3%), chords right: %4 of %5</translation>
    </message>
    <message>
        <source>; лишних аккордов: %1</source>
        <translation>; extra chords: %1</translation>
    </message>
    <message>
        <source>Ваш ответ: %1</source>
        <translation>Your answer: %1</translation>
    </message>
    <message>
        <source>Не удалось сохранить результат в журнал упражнений.</source>
        <translation>The result could not be saved in the exercise log.</translation>
    </message>
    <message>
        <source>Ещё раз</source>
        <translation>Again</translation>
    </message>
    <message>
        <source>Прослушать ещё раз и ответить снова</source>
        <translation>Hear it again and answer again</translation>
    </message>
    <message>
        <source>Сдаюсь</source>
        <translation>Give up</translation>
    </message>
    <message>
        <source>Показать последовательность</source>
        <translation>Show the progression</translation>
    </message>
    <message>
        <source>Ответ пуст: впишите аккорды, например I - IV6 - V7 - I.</source>
        <translation>The answer is empty: type the chords, e.g. I - IV6 - V7 - I.</translation>
    </message>
    <message>
        <source>Не прочитано «%1» (аккорд %2 ответа): ответ не проверен. Аккорды пишутся так: V7, II6, VI6/4м.</source>
        <translation>Cannot read “%1” (chord %2 of the answer): the answer was not checked. Chords are written like V7, II6, VI6/4м.</translation>
    </message>
    <message>
        <source>; пропущено аккордов: %1</source>
        <translation>; chords left out: %1</translation>
    </message>
    <message>
        <source> (попытка %1)</source>
        <translation> (try %1)</translation>
    </message>
    <message>
        <source>Последовательность показана. </source>
        <translation>The progression is shown. </translation>
    </message>
    <message>
        <source>. «Ещё раз» — прослушать и ответить снова</source>
        <translation>. “Again” to hear it and answer again</translation>
    </message>
</context>
<context>
    <name>varto::CStatisticsDialog</name>
    <message>
        <source>Журнал упражнений не читается: %1</source>
        <translation>The exercise log cannot be read: %1</translation>
    </message>
    <message>
        <source>Статистика диктантов</source>
        <translation>Dictation statistics</translation>
    </message>
    <message>
        <source>Сегодня</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>7 дней</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>Всего</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Упражнений</source>
        <translation>Exercises</translation>
    </message>
    <message>
        <source>Точность</source>
        <translation>Accuracy</translation>
    </message>
    <message>
        <source>Точность по темам</source>
        <translation>Accuracy by topic</translation>
    </message>
    <message>
        <source>Что за что услышано:</source>
        <translation>What was heard as what:</translation>
    </message>
    <message>
        <source>Все темы</source>
        <translation>All topics</translation>
    </message>
    <message>
        <source>Аккорд</source>
        <translation>Chord</translation>
    </message>
    <message>
        <source>Услышан как</source>
        <translation>Heard as</translation>
    </message>
    <message>
        <source>Раз</source>
        <translation>Times</translation>
    </message>
    <message>
        <source>Экспорт CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>%1 из %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>День</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>В журнале ещё нет упражнений.</source>
        <translation>The log holds no exercises yet.</translation>
    </message>
    <message>
        <source>нет ответа</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>Экспорт журнала</source>
        <translation>Export the log</translation>
    </message>
    <message>
        <source>Таблица CSV (*.csv)</source>
        <translation>CSV table (*.csv)</translation>
    </message>
    <message>
        <source>Не удалось записать файл: %1</source>
        <translation>The file could not be written: %1</translation>
    </message>
    <message>
        <source>Точность (баллы)</source>
        <translation>Accuracy (points)</translation>
    </message>
    <message>
        <source>Аккордов верно целиком</source>
        <translation>Chords right in full</translation>
    </message>
    <message>
        <source>%1 (%2 из %3)</source>
        <translation>%1 (%2 of %3)</translation>
    </message>
    <message>
        <source>Сохранено: %1</source>
        <translation>Saved: %1</translation>
    </message>
</context>
</TS>
