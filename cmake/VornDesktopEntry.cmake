# Install-time script: writes <prefix>/share/applications/vorn.desktop from the entry in
# VORN_DESKTOP_ENTRY. The entry starts the installed launcher by its full path, so it works
# whether or not <prefix>/bin is on the desktop session's PATH.

# The path as one quoted Exec argument: inside the quotes \ " ` $ take a backslash, the
# value as a whole then doubles every backslash, and a literal % is written %%.
set(path "${CMAKE_INSTALL_PREFIX}/bin/vorn")
string(REPLACE "\\" "\\\\" path "${path}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" path "${path}")
endforeach()
string(REPLACE "\\" "\\\\" path "\"${path}\"")
string(REPLACE "%" "%%" path "${path}")

file(READ "${VORN_DESKTOP_ENTRY}" entry)
string(REPLACE "Exec=vorn %f" "Exec=${path} %f" entry "${entry}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/vorn.desktop")
message(STATUS "Installing: ${target}")
get_filename_component(folder "${target}" DIRECTORY)
vorn_make_folder("${folder}")
file(WRITE "${target}" "${entry}")
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
