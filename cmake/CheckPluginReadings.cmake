# A plug-in reads a source's journal, volume, issue and pages as the program reads them:
# through the source parser (getNameVolPage, writtenPage, sourceReadingChange in
# store/strings/sourceparser.h), never through a reader of its own. So no plug-in splits a
# journal part into its words with splitJournalVolumeIssue, and no edit plug-in reads a
# source through the written helpers getJournal or getPage (plugins/editframe reads them
# through the parser and checks every rewrite with it).
# Run: cmake -DSOURCE_DIR=<source folder> -P cmake/CheckPluginReadings.cmake
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
# Files that may, each with why.
set(allowed
  # The BibTeX export reads a source with more than one colon by the last colon that pages
  # follow; what it writes is an export, never stored back.
  plugins/exchange/bibtexexport/bibtex.cpp)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/plugins/*.cpp ${SOURCE_DIR}/plugins/*.h)
set(checked 0)
set(faults 0)
foreach(file ${files})
  math(EXPR checked "${checked} + 1")
  list(FIND allowed ${file} may)
  if(may GREATER_EQUAL 0)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "splitJournalVolumeIssue\\(|getJournal\\(|getPage\\(")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "splitJournalVolumeIssue\\(")
      message(SEND_ERROR "${file}: a journal read apart from the source parser: ${line}")
      math(EXPR faults "${faults} + 1")
    elseif(file MATCHES "^plugins/editaddin/")
      message(SEND_ERROR "${file}: a source read by a written helper, not the parser: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No plug-in source found under ${SOURCE_DIR}")
endif()
message(STATUS "${checked} files read, ${faults} faults")
