# varto-cli grade, quiz and history: quiz driven through its standard input with a recording
# device in place of the real ones; the history in a data folder of the test's own.

add_test(NAME cli.dictation
         COMMAND ${Python3_EXECUTABLE} ${VARTO_UNITTEST} test_dictation
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(cli.dictation PROPERTIES TIMEOUT 300 ENVIRONMENT
    "VARTO_CLI=$<TARGET_FILE:varto-cli>;VARTO_DICTATION_RECORDER=$<TARGET_FILE:command_recorder>;VARTO_HAVE_HISTORY=$<BOOL:${VARTO_WITH_HISTORY}>")
