# The window: what its event dispatch costs a generation, and what a playback's wait costs the
# processor. Runs on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
varto_bench(bench_app AppBench.cpp LIBS varto_app)
