# The program's sources a source scan reads: every .cpp and .h below SOURCE_DIR but builds,
# tests, fuzz harnesses and benchmarks, and those of EXTRA_DIR (planted by a test of the
# scan) as "extra/<name>". Sets scan_files to their names and path_<name> to each one's path.
macro(scan_sources)
  file(GLOB_RECURSE scan_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
  list(FILTER scan_files EXCLUDE REGEX "^(build[^/]*|tests|fuzz|bench)/")
  foreach(scan_file ${scan_files})
    set(path_${scan_file} ${SOURCE_DIR}/${scan_file})
  endforeach()
  if(EXTRA_DIR)
    file(REAL_PATH "${EXTRA_DIR}" EXTRA_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    file(GLOB_RECURSE scan_extra RELATIVE ${EXTRA_DIR} ${EXTRA_DIR}/*.h ${EXTRA_DIR}/*.cpp)
    foreach(scan_file ${scan_extra})
      list(APPEND scan_files extra/${scan_file})
      set(path_extra/${scan_file} ${EXTRA_DIR}/${scan_file})
    endforeach()
  endif()
endmacro()
