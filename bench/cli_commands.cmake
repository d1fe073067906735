# The command line's JSON lines, written directly and through a tree.
varto_bench(bench_cli CliBench.cpp LIBS varto_cli_commands)
target_include_directories(bench_cli PRIVATE ${PROJECT_SOURCE_DIR}/tests)
