# A box shows and answers a stored value only through StandIn (platform/standin.h): a family
# this machine lacks, an item or code a box does not offer, a number beyond a number box's
# range is shown through its stand-in and kept, never taken for the user's choice. So outside
# that one file no font box's font is set or read directly, and no item box is made current
# and no number box set from a value that is not a constant of the program.
# Run: cmake -DSOURCE_DIR=<source folder> [-DEXTRA_DIR=<folder of more sources>] -P cmake/CheckStandIns.cmake
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(layer platform/standin.cpp)
# Boxes that show no stored setting, each with why:
# - the record editor's group box shows the record's own type letter, found by its text;
# - a file chooser's type box filters the folder's list by its entry's text (left to do).
set(allowed
  "editor/[a-z]+\\.cpp:.*(box|groupBox)->setCurrentIndex\\((i|qMax\\(shown, 0\\))\\)"
  "filedialogs/folderbrowsing\\.cpp:.*typeBox->setCurrentIndex\\(")
include(${CMAKE_CURRENT_LIST_DIR}/ScanSources.cmake)
scan_sources()
set(files ${scan_files})
list(REMOVE_ITEM files ${layer})
set(checked 0)
set(faults 0)
foreach(file ${files})
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${path_${file}} lines REGEX "setCurrentFont\\(|currentFont\\(\\)")
  foreach(line ${lines})
    message(SEND_ERROR "${file}: a font box's family outside StandIn: ${line}")
    math(EXPR faults "${faults} + 1")
  endforeach()
  # An item box made current, or a number box set, from anything but a number written here.
  file(STRINGS ${path_${file}} lines
    REGEX "[bB]ox(es)?(\\[[^]]*\\]|\\([^)]*\\))?->(setCurrentIndex|setCurrentText|setValue)\\(")
  foreach(line ${lines})
    if(line MATCHES "->(setCurrentIndex|setValue)\\(-?[0-9]+\\);")
      continue()
    endif()
    set(excused FALSE)
    foreach(pattern ${allowed})
      if("${file}:${line}" MATCHES "${pattern}")
        set(excused TRUE)
      endif()
    endforeach()
    if(NOT excused)
      message(SEND_ERROR "${file}: a box set outside StandIn: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} faults")
endif()
message(STATUS "${checked} files read, ${faults} faults")
