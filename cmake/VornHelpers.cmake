# Shared precompiled headers: three sets, each built once. vornstrings builds the QtCore
# set; vornpch the widget set for the other libraries, the program, the plug-ins and the
# benchmarks; vorntestsupport (tests/) the widget set with Qt Test for the tests. A target
# reuses a set only when its compile definitions match, so every target that reuses a
# widget set links vornqtwidgets, which brings the same Qt modules to all of them.
set(VORN_PCH_CORE <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QFile>
    <QtCore/QFileInfo> <QtCore/QDir> <QtCore/QHash> <QtCore/QMap> <QtCore/QObject>
    <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QDate> <QtCore/QTextStream> <vector> <algorithm>)
set(VORN_PCH_WIDGETS ${VORN_PCH_CORE} <QtGui/QColor> <QtGui/QFont> <QtWidgets/QWidget>
    <QtWidgets/QDialog> <QtWidgets/QMessageBox> <QtWidgets/QLabel> <QtWidgets/QPushButton>
    <QtWidgets/QLineEdit> <QtWidgets/QComboBox> <QtWidgets/QCheckBox> <QtWidgets/QLayout>
    <QtWidgets/QAbstractItemView>)

add_library(vornqtwidgets INTERFACE)
target_link_libraries(vornqtwidgets INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Core5Compat
  Qt6::PrintSupport Qt6::Network)
add_library(vornpch STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(vornpch PUBLIC vornqtwidgets)
target_precompile_headers(vornpch PRIVATE ${VORN_PCH_WIDGETS})

# vorn_use_pch(target widgets): the target reuses the widget set (widgets true) or the
# core set, which the QtCore-only string library builds.
function(vorn_use_pch target widgets)
  if(widgets)
    target_link_libraries(${target} PUBLIC vornqtwidgets)
    target_precompile_headers(${target} REUSE_FROM vornpch)
  elseif(target STREQUAL "vornstrings")
    target_precompile_headers(${target} PRIVATE ${VORN_PCH_CORE})
  else()
    target_precompile_headers(${target} REUSE_FROM vornstrings)
  endif()
endfunction()
# Every other target of dir and its sub-folders that compiles C++ without a set of its own
# (the plug-ins' QtCore libraries, fuzz harnesses, fixture plug-ins, build tools) reuses the
# QtCore set: all of them link the string library, so their Qt definitions match it.
function(vorn_pch_for_the_rest dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
        OR t STREQUAL "vornstrings")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT own AND NOT reused)
      target_precompile_headers(${t} REUSE_FROM vornstrings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vorn_pch_for_the_rest(${sub})
  endforeach()
endfunction()

# Where `cmake --install` puts the bundle-shaped tree, below the prefix.
set(VORN_INSTALL_DIR lib/vorn)
# Folders the install makes are 755 whatever the installing user's mask (files get 644 and
# programs 755 from their rules): an install under umask 027 still serves every user.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# vorn_add_library(name folder [WIDGETS] LIBS ...): one static library made of the
# folder's own *.cpp/*.h/*.ui files (not its sub-folders).
function(vorn_add_library name)
  cmake_parse_arguments(A "WIDGETS" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(NOT srcs)
    # A subsystem with no code yet still gives its dependents a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  vorn_use_pch(${name} ${A_WIDGETS})
endfunction()

# One test program per folder tests/<dir>, made of its tst_*.cpp files and linked with
# LIBS; one CTest entry per file, which runs that file's test class. All are defined in
# the tests/ folder so that they share one precompiled header. Each runs headless with a
# fresh HOME, UTC and a fixed locale.
function(vorn_add_tests dir)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tst_*.cpp)
  if(NOT tests)
    return()
  endif()
  string(REPLACE "/" "_" program tests_${dir})
  # A test file's own .moc comes from moc run without include paths: its classes need
  # nothing from the headers, and following them (as automoc does) costs seconds a file.
  set(mocdir ${CMAKE_CURRENT_BINARY_DIR}/${program}_moc)
  set(mocs)
  foreach(src ${tests})
    get_filename_component(t ${src} NAME_WE)
    add_custom_command(OUTPUT ${mocdir}/${t}.moc
      COMMAND Qt6::moc ${src} -o ${mocdir}/${t}.moc
      DEPENDS ${src} Qt6::moc VERBATIM)
    list(APPEND mocs ${mocdir}/${t}.moc)
  endforeach()
  set_source_files_properties(${tests} PROPERTIES SKIP_AUTOMOC ON)
  add_executable(${program} ${tests} ${mocs} ${CMAKE_CURRENT_SOURCE_DIR}/support/testmain.cpp)
  target_include_directories(${program} PRIVATE ${mocdir})
  target_link_libraries(${program} PRIVATE ${A_LIBS} vorntestsupport Qt6::Test)
  target_precompile_headers(${program} REUSE_FROM vorntestsupport)
  # As vorntestsupport, whose precompiled headers it reuses (tests/CMakeLists.txt).
  target_compile_options(${program} PRIVATE -O0)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    AUTOMOC OFF)
  # Tests start fresh copies of their own program as children (tests/support). Built with
  # the sanitizers, a position-independent program spends most of its start relocating the
  # sanitizer's records of its globals; linked at a fixed address it starts in half the time.
  if(VORN_SANITIZE)
    target_link_options(${program} PRIVATE -no-pie)
  endif()
  foreach(src ${tests})
    get_filename_component(t ${src} NAME_WE)
    add_test(NAME ${t}
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/run-test.sh $<TARGET_FILE:${program}> ${t})
    set_tests_properties(${t} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8;VORN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  endforeach()
endfunction()

# The metadata a plug-in's Q_PLUGIN_METADATA(... FILE "vornplugin.json") takes: its kind
# folder and file name, which the loader compares before loading any code.
function(vorn_plugin_metadata target kind name)
  string(TOLOWER ${name} lower)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_metadata)
  file(CONFIGURE OUTPUT ${folder}/vornplugin.json
    CONTENT "{ \"kind\": \"${kind}\", \"name\": \"${lower}\" }\n")
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

# A plug-in library in PlugIns/<kind>/lib<name>.so, <name> being the reported name in lower case.
function(vorn_add_plugin target kind name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${A_SOURCES})
  target_link_libraries(${target} PRIVATE vornstrings ${A_LIBS})
  vorn_use_pch(${target} TRUE)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/pluginhost/interfaces)
  vorn_plugin_metadata(${target} ${kind} ${name})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VORN_PLUGINS_DIR}/${kind}
    OUTPUT_NAME ${name} PREFIX "lib")
  # The loader refuses a plug-in or kind folder that others may write, so the build tree
  # keeps both owner-writable only whatever the user's mask.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND chmod go-w $<TARGET_FILE:${target}> $<TARGET_FILE_DIR:${target}> VERBATIM)
  install(TARGETS ${target} LIBRARY DESTINATION ${VORN_INSTALL_DIR}/PlugIns/${kind})
  set_property(GLOBAL APPEND PROPERTY VORN_PLUGIN_TARGETS ${target})
endfunction()

# Every test of the calling folder gets a time limit, so that a test that hangs fails within
# minutes and names itself instead of running into CI's own limit. A test's limit is ten
# times its cost (roughly its seconds in the sanitizer build, see tests/CMakeLists.txt),
# and at least ten minutes; three times that in the sanitizer tree, whose store tests ran
# up to fifteen minutes on two cores shared with other builds: far above their time there.
function(vorn_limit_test_times)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} TIMEOUT limit)
    if(limit)
      continue()
    endif()
    get_test_property(${t} COST cost)
    set(limit 600)
    if(cost)
      math(EXPR scaled "${cost} * 10")
      if(scaled GREATER limit)
        set(limit ${scaled})
      endif()
    endif()
    if(VORN_SANITIZE)
      math(EXPR limit "${limit} * 3")
    endif()
    set_tests_properties(${t} PROPERTIES TIMEOUT ${limit})
  endforeach()
endfunction()
