# Item text reaches Qt's HTML engine only as itemTextAsHtml makes it (store/strings/texttags.h):
# its effects as tags, every other character as text. A rich-text widget that is handed HTML
# anywhere else takes it from the program itself (help pages, list previews the output engine
# writes, the editor's number and ID headers); those files are named here. A guess at rich text
# (Qt::mightBeRichText, setText on a text pane) is no way to show item text.
#
# Every other box, label, tool tip and input dialog shows its text plain (store/strings/
# plaintext.h): a message box, label or input dialog made anywhere chooses its format where it
# is made (plainLabel, makePlain or setTextFormat within three lines), a tool tip is handed
# plainToolTip or a fixed translation, a label in a form file names its format first, and the
# toolkit's static boxes and input dialogs, which guess, are not called. A label that shows
# rich text the program wrote itself is named below.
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
set(programRichText
  app/mainwindow.cpp
  editor/userdefinedgroupdialog.h
  filedialogs/multifiledialog.cpp
  filedialogs/receiverecorddialog.cpp
  filedialogs/savepartialfiledialog.cpp
  pluginhost/plugindialog.cpp
  pluginhost/textimportdialog.cpp
  citeformats/editauthorformatdialog.ui
  citeformats/fieldseparatordialog.ui
  citeformats/numberformatdialog.ui
  citeformats/transferformatdialog.ui
  filedialogs/confirmsavedialog.cpp
  find/locatepatterndialog.h
  listformats/constructdialog.ui
  recordtools/showlinkdialog.cpp)
set(shown "QLabel|QMessageBox|QProgressDialog|QInputDialog")
set(made "(new (${shown})[^a-zA-Z_]|[a-zA-Z_]+<(${shown})>\\(|make_unique<(${shown})>|\n[ \t]*(${shown}) [a-zA-Z_][a-zA-Z_0-9]*[({]|: (${shown})\\()")
set(chosen "plainLabel\\(|makePlain\\(|setTextFormat\\(")
set(guessing "(QMessageBox|QInputDialog)::(information|warning|critical|question|about|get[A-Za-z]*)\\(|QToolTip::showText")
set(fixedTip "setToolTip\\(([A-Za-z]+::)?tr\\(\"[^\"]*\"\\)\\)[,;]")
# What a call may hand the engine: item text read by the one reader, or a record preview.
set(safe "itemTextAsHtml|recordPreviewHtml|shortText\\(|recordText\\(|setHtml\\(html\\)")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h
  ${SOURCE_DIR}/*.ui)
set(checked 0)
set(faults 0)
foreach(file ${files})
  if(file MATCHES "^(build[^/]*|tests|fuzz|bench)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  list(FIND programRichText ${file} rich)
  if(file MATCHES "\\.ui$")
    # A form's label names its format before anything else.
    file(READ ${SOURCE_DIR}/${file} form)
    string(REGEX MATCHALL "<widget class=\"QLabel\"" labels "${form}")
    string(REGEX MATCHALL "<widget class=\"QLabel\" name=\"[^\"]*\"[ \t]*>[ \t\r\n]*<property name=\"textFormat\"><enum>Qt::(PlainText|RichText)</enum></property>" formatted "${form}")
    string(REGEX MATCHALL "<enum>Qt::RichText</enum>" richLabels "${form}")
    list(LENGTH labels labelCount)
    list(LENGTH formatted formattedCount)
    list(LENGTH richLabels richCount)
    if(NOT labelCount EQUAL formattedCount)
      math(EXPR missing "${labelCount} - ${formattedCount}")
      message(SEND_ERROR "${file}: ${missing} label(s) without textFormat first")
      math(EXPR faults "${faults} + 1")
    endif()
    if(richCount GREATER 0 AND rich LESS 0)
      message(SEND_ERROR "${file}: a rich-text label not named as the program's own text")
      math(EXPR faults "${faults} + 1")
    endif()
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${file} source)
  # List separators and brackets out, so that each match is one element.
  string(REGEX REPLACE "[][;]" "," source "${source}")
  # A line end before the first line, as before every other.
  set(source "\n${source}")
  if(NOT file STREQUAL "store/strings/plaintext.h")
    string(REGEX MATCHALL "${made}[^\n]*(\n[^\n]*)?(\n[^\n]*)?(\n[^\n]*)?" places
      "${source}")
    foreach(place IN LISTS places)
      if(NOT place MATCHES "${chosen}")
        string(STRIP "${place}" first)
        string(REGEX REPLACE "\n.*" "" first "${first}")
        message(SEND_ERROR "${file}: text whose format the toolkit guesses: ${first}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endif()
  string(REGEX MATCHALL "[^\n]*(${guessing})[^\n]*" places "${source}")
  foreach(place IN LISTS places)
    if(NOT place MATCHES "^[ \t]*//")
      message(SEND_ERROR "${file}: a box or input dialog that guesses rich text: ${place}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  string(REGEX MATCHALL "[^\n]*setToolTip\\([^\n]*" places "${source}")
  foreach(place IN LISTS places)
    if(NOT place MATCHES "plainToolTip\\(|${fixedTip}")
      message(SEND_ERROR "${file}: a tool tip guessed at: ${place}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  if(source MATCHES "setTextFormat\\(Qt::(RichText|AutoText)" AND rich LESS 0)
    message(SEND_ERROR "${file}: rich text not named as the program's own")
    math(EXPR faults "${faults} + 1")
  endif()
  if(NOT file MATCHES "\\.cpp$")
    continue()
  endif()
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
