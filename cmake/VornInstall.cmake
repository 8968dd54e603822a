# `cmake --install` lays out the build tree's bundle under <prefix>/lib/vorn (bin/, PlugIns/,
# Resources/, installed by the rules beside each target) and adds what the desktop needs:
# <prefix>/bin/vorn, the menu entry, the program icon and the data files' MIME type.

set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)

# Files the install writes by its own code are added to the install manifest, so that
# removing what the manifest lists removes Vorn (scripts/uninstall.sh); folders it makes
# get mode 755 whatever the mask.
install(CODE "
  function(vorn_make_folder folder)
    if(NOT IS_DIRECTORY \"\${folder}\")
      get_filename_component(parent \"\${folder}\" DIRECTORY)
      vorn_make_folder(\"\${parent}\")
      file(MAKE_DIRECTORY \"\${folder}\")
      file(CHMOD \"\${folder}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endfunction()
")

# A relative link keeps the installed tree movable; the program finds its bundle through
# the resolved executable path, not through the link.
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vorn\")
  vorn_make_folder(\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(REMOVE \"\${link}\")
  file(CREATE_LINK ../${VORN_INSTALL_DIR}/bin/vorn \"\${link}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
  message(STATUS \"Installing: \${link}\")
")

# The menu entry, written at install time with the launcher's full path.
install(CODE "set(VORN_DESKTOP_ENTRY \"${desktop_dir}/vorn.desktop\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VornDesktopEntry.cmake)

install(FILES ${desktop_dir}/vorn-mime.xml DESTINATION share/mime/packages RENAME vorn.xml)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION share/icons)

# The plug-in folders' own files (help pages, images) as the build tree has them; the
# libraries come from each plug-in's target. The folder is there even without plug-ins.
# The kind folders are writable by their owner only, whatever the installing user's mask:
# the loader refuses plug-ins in a folder others may write.
file(MAKE_DIRECTORY ${VORN_PLUGINS_DIR})
install(DIRECTORY ${VORN_PLUGINS_DIR}/ DESTINATION ${VORN_INSTALL_DIR}/PlugIns
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE
  PATTERN "*.so" EXCLUDE)
