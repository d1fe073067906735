# varto-cli devices, play and render, run as a user runs them: against the built-in synthesizer
# rendering offline, and against a JACK MIDI port of a JACK server that the test starts itself.

# The spectrum checks need numpy: Debian's python3-numpy belongs to the system interpreter,
# which need not be the first python3 on the PATH.
set(varto_play_python "")
foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE numpy_missing
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT numpy_missing)
        set(varto_play_python ${candidate})
        break()
    endif()
endforeach()
if(NOT varto_play_python)
    message(STATUS "numpy not found: the render spectrum checks will skip")
    set(varto_play_python ${Python3_EXECUTABLE})
endif()

set(varto_play_env
    "VARTO_CLI=$<TARGET_FILE:varto-cli>"
    "VARTO_PLAY_RECORDER=$<TARGET_FILE:command_recorder>"
    "VARTO_HAVE_FLUIDSYNTH=$<BOOL:${VARTO_WITH_FLUIDSYNTH}>")

if(VARTO_WITH_RTMIDI)
    # A JACK MIDI input port that prints what it receives.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
    add_executable(play_receiver play/PlayReceiver.cpp)
    target_link_libraries(play_receiver PRIVATE PkgConfig::RTMIDI)
    varto_warnings(play_receiver)
    list(APPEND varto_play_env "VARTO_PLAY_RECEIVER=$<TARGET_FILE:play_receiver>")

    # The suite's JACK servers, started and ended again and again in a /dev/shm of their own,
    # leave no registration and no file behind.
    add_test(NAME cli.play.servers
             COMMAND ${varto_play_python} ${VARTO_UNITTEST} test_servers
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/play)
    set_tests_properties(cli.play.servers PROPERTIES ENVIRONMENT "${varto_play_env}"
                         TIMEOUT 600)
endif()

add_test(NAME cli.play
         COMMAND ${varto_play_python} ${VARTO_UNITTEST} test_play
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/play)
# The JACK port tests keep time with a real server: on a machine busy with the rest of the
# suite they lose messages, so they run alone.
set_tests_properties(cli.play PROPERTIES ENVIRONMENT "${varto_play_env}" TIMEOUT 600
                     RUN_SERIAL TRUE)
