# The command line's JSON lines, written directly and through a tree.
varto_bench(bench_cli CliBench.cpp LIBS varto_cli_commands)
target_include_directories(bench_cli PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# Start-up of varto-cli's commands against a C++ hello world, timed in the same run.
if(TARGET varto-cli)
    add_executable(bench_hello Hello.cpp)
    varto_bench(bench_startup StartupBench.cpp)
    target_compile_definitions(bench_startup PRIVATE VARTO_CLI="$<TARGET_FILE:varto-cli>"
                                                     VARTO_HELLO="$<TARGET_FILE:bench_hello>")
    add_dependencies(bench_startup varto-cli bench_hello)
endif()
