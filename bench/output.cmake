# The playback engine in real time: processor use and the timing of the chord onsets.
varto_bench(bench_output PlaybackBench.cpp LIBS varto_output)
