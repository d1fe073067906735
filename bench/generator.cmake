# Composing progressions at every topic and length, and the cost of one chord draw.
varto_bench(bench_generator GeneratorBench.cpp LIBS varto_generator)
# The strict style's composer at every topic and length.
varto_bench(bench_strict StrictBench.cpp LIBS varto_generator)
# The solver: realising given lines of 16 and 999 chords, and mending planted faults.
varto_bench(bench_realize RealizeBench.cpp LIBS varto_generator)
