# The playback engine in real time: processor use and the timing of the chord onsets.
varto_bench(bench_output PlaybackBench.cpp LIBS varto_output)

# From opening the built-in synthesizer to its first sound, with two General MIDI fonts.
if(VARTO_WITH_FLUIDSYNTH)
    varto_bench(bench_first_sound FirstSoundBench.cpp LIBS varto_output)
endif()
