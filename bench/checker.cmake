# Reading and judging a student's work, and naming one chord.
varto_bench(bench_checker CheckerBench.cpp LIBS varto_checker)
