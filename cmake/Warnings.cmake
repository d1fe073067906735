# varto_warnings(target): the project's warning set, applied to every target of ours.
function(varto_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                           -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual)
    if(VARTO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
option(VARTO_WERROR "Treat warnings as errors" OFF)
