# Reading and judging a student's work, and naming one chord.
varto_bench(bench_checker CheckerBench.cpp LIBS varto_checker)
# check --fix: the nearest correction of every finding of a 16-chord exercise with three faults.
varto_bench(bench_mend MendBench.cpp LIBS varto_checker)
