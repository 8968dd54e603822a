# Item text reaches Qt's HTML engine only as itemTextAsHtml makes it (store/strings/texttags.h):
# its effects as tags, every other character as text. A rich-text widget that is handed HTML
# anywhere else takes it from the program itself (help pages, list previews the output engine
# writes, the editor's number and ID headers); those files are named here. A guess at rich text
# (Qt::mightBeRichText, setText on a text pane) is no way to show item text.
# Run: cmake -DSOURCE_DIR=<source folder> -P cmake/CheckRichText.cmake
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(programHtml
  editor/recordviewcommands.cpp
  help/helpbrowser.cpp
  listformats/listformatdialog.cpp
  listformats/printformatdialog.cpp
  output/listprinter.cpp)
# What a call may hand the engine: item text read by the one reader, or a record preview.
set(safe "itemTextAsHtml|recordPreviewHtml|shortText\\(|recordText\\(|setHtml\\(html\\)")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp)
set(checked 0)
set(faults 0)
foreach(file ${files})
  if(file MATCHES "^(build[^/]*|tests|fuzz|bench)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "setHtml\\(|insertHtml\\(|mightBeRichText")
  foreach(line ${lines})
    if(line MATCHES "mightBeRichText")
      message(SEND_ERROR "${file}: a guess at rich text: ${line}")
      math(EXPR faults "${faults} + 1")
    elseif(NOT line MATCHES "${safe}")
      list(FIND programHtml ${file} known)
      if(known LESS 0)
        message(SEND_ERROR "${file}: HTML not made by the item text reader: ${line}")
        math(EXPR faults "${faults} + 1")
      endif()
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
message(STATUS "${checked} files read, ${faults} faults")
