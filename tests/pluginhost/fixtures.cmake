# Stand-in plug-ins for the plug-in host's tests. They are built into a folder of the
# build tree that the tests copy into bundles of their own; never installed, never in
# the real PlugIns folder.
set(VORN_FIXTURE_PLUGINS ${CMAKE_BINARY_DIR}/tests/fixtureplugins)
# An optional sixth argument names a newer build of the same plug-in: it differs only in
# the build number it writes to the load marker and goes to a sub-folder of that name.
function(vorn_fixture_plugin target kind name answer description)
  set(build 1)
  set(output ${VORN_FIXTURE_PLUGINS})
  if(ARGC GREATER 5)
    set(build 2)
    set(output ${VORN_FIXTURE_PLUGINS}/${ARGV5})
  endif()
  add_library(${target} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/pluginhost/fixtures/fixtureplugin.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/pluginhost/interfaces)
  target_link_libraries(${target} PRIVATE vornstrings Qt6::Core Qt6::Widgets)
  target_compile_definitions(${target} PRIVATE FIXTURE_KIND=${kind}
    FIXTURE_NAME="${name}" FIXTURE_ANSWER=${answer} FIXTURE_DESCRIPTION="${description}"
    FIXTURE_BUILD="${build}")
  string(TOLOWER ${name} lower)
  set(kinds import export edit addin download)
  math(EXPR index "${kind} - 1")
  list(GET kinds ${index} folder)
  vorn_plugin_metadata(${target} ${folder} ${lower})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${output}
    OUTPUT_NAME ${lower} PREFIX "lib" CXX_VISIBILITY_PRESET hidden)
  # Tests copy it with its mode into their bundles, where others must not be able to write it.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND chmod go-w $<TARGET_FILE:${target}> VERBATIM)
  # AUTOMOC names the moc file after the source; each target has its own build folder.
endfunction()
vorn_fixture_plugin(fixtureimport 1 FixtureImport 0 "Imports fixture text")
vorn_fixture_plugin(fixtureexport 2 FixtureExport 0 "Exports fixture text")
vorn_fixture_plugin(fixtureauthor 3 FixtureAuthor 2 "Edits authors")
vorn_fixture_plugin(fixturetitle 3 FixtureTitle 4 "Edits titles")
vorn_fixture_plugin(fixturesource 3 FixtureSource 8 "Edits sources")
vorn_fixture_plugin(fixturememo 3 FixtureMemo 0x400 "Edits memos")
vorn_fixture_plugin(fixtureaddin 4 FixtureAddin 0 "update")
vorn_fixture_plugin(fixtureaddinlater 4 FixtureAddinLater 0 "update")
vorn_fixture_plugin(fixtureaddinimport 4 FixtureAddinImport 0 "import")
vorn_fixture_plugin(fixtureaddinshow 4 FixtureAddinShow 0 "show")
vorn_fixture_plugin(fixturedownload 5 FixtureDownload 0 "Downloads fixture text")
vorn_fixture_plugin(fixtureimportnewer 1 FixtureImport 0 "Imports fixture text" newer)
vorn_fixture_plugin(fixtureexportnewer 2 FixtureExport 0 "Exports fixture text" newer)
vorn_fixture_plugin(fixtureauthornewer 3 FixtureAuthor 2 "Edits authors" newer)
vorn_fixture_plugin(fixtureaddinshownewer 4 FixtureAddinShow 0 "show" newer)
add_custom_target(vornfixtureplugins DEPENDS fixtureimport fixtureexport fixtureauthor
  fixturetitle fixturesource fixturememo fixtureaddin fixtureaddinlater fixtureaddinimport
  fixtureaddinshow fixturedownload fixtureimportnewer fixtureexportnewer fixtureauthornewer
  fixtureaddinshownewer)
foreach(t tests_pluginhost tests_pluginhost_command)
  if(TARGET ${t})
    add_dependencies(${t} vornfixtureplugins)
    target_compile_definitions(${t} PRIVATE VORN_FIXTURE_PLUGINS="${VORN_FIXTURE_PLUGINS}")
  endif()
endforeach()
foreach(t tests_pluginhost tests_pluginhost_command)
  foreach(p medlineimport endnoteimport risimport scholarimport wosimport ovidimport
      ciniiimport ichushiimport sourcedotadd sourcedotdrop pagereform titledotadd titledotdrop initialsmaker nameswap punctadd punctdrop linkrefresh
      bibtexexport csvexport pubmedupdate pubmedshow pubmedimport)
    if(TARGET ${t} AND TARGET ${p})
      add_dependencies(${t} ${p})
    endif()
  endforeach()
endforeach()
