# Runs at install time, when the final prefix is known, and writes the
# .desktop file whose Exec line names the installed program by its full path
# (a launcher's PATH need not hold the user's ~/.local/bin).
#
# In: TILVARO_DESKTOP_TEMPLATE, TILVARO_DESKTOP_OUTPUT, TILVARO_INSTALL_PROGDIR,
# and CMAKE_INSTALL_PREFIX as given to `cmake --install --prefix`.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(exec "${prefix}/${TILVARO_INSTALL_PROGDIR}/tilvaro")

if(exec MATCHES "[\n\r]")
  message(FATAL_ERROR "The install prefix holds a line break: ${prefix}")
endif()
if(exec MATCHES "[^A-Za-z0-9/._+-]")
  # Desktop Entry quoting: inside double quotes, " ` $ and \ take a
  # backslash; the value is then a string, in which every backslash is
  # written twice; a literal % is written %%.
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
endif()

set(TILVARO_DESKTOP_EXEC "${exec}")
configure_file("${TILVARO_DESKTOP_TEMPLATE}" "${TILVARO_DESKTOP_OUTPUT}" @ONLY)
