# Marking an answer, storing a result, and the statistics of a long history.
varto_bench(bench_dictation DictationBench.cpp LIBS varto_dictation)
