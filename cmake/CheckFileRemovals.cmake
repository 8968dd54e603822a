# A file the user chose earlier (in a chooser, a list, before a question) is removed, renamed
# over or replaced only through the one check that it is still what was chosen:
# FileStamp::removeIfUnchanged (store/strings/filestamp.h) for a removal, TargetFile
# (store/strings/targetfile.h, with TargetFile::noteChosen, mayReplaceChosen or replaceOnlyAsNow) for a file
# written in its place. A raw removal, rename or QSaveFile anywhere else in the program or a
# plug-in fails this check, but in the files named below, each with the reason why what it
# removes or replaces is none the user chose.
# Run: cmake -DSOURCE_DIR=<source folder> -P cmake/CheckFileRemovals.cmake
cmake_policy(SET CMP0009 NEW)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
set(raw "QFile::remove\\(|\\.remove\\(\\)|removeRecursively\\(|QFile::rename\\(|\\.rename\\(|::rename\\(|renameat|::unlink\\(|unlinkat\\(|QSaveFile|QDir\\(\\)\\.remove\\(")
# File, then why its raw calls are allowed. A file named with "passes:" must also call that
# check, which it runs before its own removal or replacement.
set(allowed
  store/strings/filestamp.cpp "the removal check itself"
  store/strings/targetfile.h "the replacement check itself"
  store/strings/savefilecommit.cpp "commits a QSaveFile its caller opened"
  store/strings/savefilecommit.h "commits a QSaveFile its caller opened"
  store/strings/setmodes.cpp "puts a shared folder it made under a hidden name in place only where nothing holds the name (no replace)"
  store/strings/filelinks.cpp "moves only onto a name nothing holds (no replace) and removes its own placeholders"
  store/strings/settingsfile.cpp "the settings file and its lock, saved under the lock and read again before the rename"
  store/database.cpp "the set's own files, journal and mark while it holds the set for writing"
  store/datafile.cpp "the set's own files while it holds the set for writing"
  store/datafilecheckrun.cpp "the index it remakes and its own temporaries, holding the set"
  store/datafileutilities.cpp "passes:removeIfUnchanged for what Delete and the link viewer remove (eraseDir with the stamps taken before), and beside it only staged copies and notes it made itself, an earlier backup's copies judged by what they hold (the backup note) and the deleted set's own journal"
  store/dictionarywriter.cpp "the dictionary's own files, saved whole under its lock"
  store/indexentries.cpp "the set's index while it holds the set for writing"
  store/setjournal.cpp "the set's own journal"
  store/setwriter.cpp "the set's own writer block and mark"
  app/mainwindowcommands.cpp "probe files it made itself, and a folder moved aside only onto a free name"
  platform/desktop.cpp "moves a file into the trash, where nothing is lost, and its own trash notes"
  pluginhost/pluginaccess.cpp "its own temporary copies of a plug-in"
  filedialogs/partialfile.cpp "passes:mayReplaceChosen"
  plugins/editaddin/linkrefresh/linkupdate.cpp "passes:removeIfUnchanged, and its own temporaries and the copies it made in this run"
)
set(layer_files "")
set(reasons "")
list(LENGTH allowed count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET allowed ${i} file)
  list(GET allowed ${j} reason)
  list(APPEND layer_files ${file})
  if(reason MATCHES "^passes:([A-Za-z]+)")
    file(STRINGS ${SOURCE_DIR}/${file} calls REGEX "${CMAKE_MATCH_1}\\(")
    if(NOT calls)
      message(SEND_ERROR "${file} is allowed as it passes ${CMAKE_MATCH_1}, but never calls it")
    endif()
  endif()
endforeach()
foreach(file ${layer_files})
  if(NOT EXISTS ${SOURCE_DIR}/${file})
    message(SEND_ERROR "${file} is named in the list but does not exist")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/ScanSources.cmake)
scan_sources()
set(checked 0)
set(faults 0)
foreach(file ${scan_files})
  math(EXPR checked "${checked} + 1")
  list(FIND layer_files ${file} known)
  if(NOT known LESS 0)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${raw}")
  foreach(line ${lines})
    # Comments say what the code does.
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    message(SEND_ERROR "${file}: removes, renames or replaces a file without the check: ${line}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
message(STATUS "${checked} files read, ${faults} faults")
