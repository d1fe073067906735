# Files written from a progression (MIDI, MusicXML) and the spelling of its notes. Standard
# library only, like the rest of the core.
target_sources(varto_output PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Spelling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Score.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Export.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MidiFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MusicXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Worksheet.cpp
)
