# Every encoder counts what its code cannot hold, at each call. The toolkit's encoders (a
# codec's fromUnicode, QStringEncoder, QTextEncoder) are called only in the string library's
# writer (store/strings/characters.cpp) and in the settings file's ini form (UTF-8, as
# QSettings writes it). Everything else writes through encodeCounting, which hands back with
# the bytes how many characters went out as "?". A raw encodeText or encodeWithCodec is a
# fault at every call that does not name a Unicode code, unless its file writes what its code
# cannot hold as the character itself (RTF's \uN) and is named below with that reason.
# Run: cmake -DSOURCE_DIR=<source folder> -P cmake/CheckEncoders.cmake
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(writers store/strings/characters.cpp store/strings/initext.cpp)
# RTF writes a character its code lacks as \uN; it encodes only what the code holds.
set(losesNothing output/richtextfilter.cpp)
set(toolkit "fromUnicode\\(|QStringEncoder|QTextEncoder|makeEncoder\\(")
set(encodes "encodeText\\(|encodeWithCodec\\(")
set(unicode "encodeText\\([^,]*, *CodeUtf(8|16)[,)]")
include(${CMAKE_CURRENT_LIST_DIR}/ScanSources.cmake)
scan_sources()
set(checked 0)
set(faults 0)
foreach(file ${scan_files})
  math(EXPR checked "${checked} + 1")
  list(FIND writers ${file} writer)
  if(writer GREATER_EQUAL 0)
    continue()
  endif()
  list(FIND losesNothing ${file} whole)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${toolkit}|${encodes}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "${toolkit}")
      message(SEND_ERROR "${file}: an encoder that counts nothing: ${line}")
      math(EXPR faults "${faults} + 1")
    elseif(line MATCHES "${encodes}" AND NOT line MATCHES "${unicode}" AND whole LESS 0
        AND NOT line MATCHES "^(QByteArray|QString) (encodeText|encodeWithCodec)\\(")
      message(SEND_ERROR "${file}: encodes without counting what the code cannot hold "
        "(write through encodeCounting): ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
message(STATUS "${checked} files read, ${faults} faults")
