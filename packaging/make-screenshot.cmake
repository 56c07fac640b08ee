# Runs tilvaro-screenshot as the build's step: offscreen, in English, with a
# scratch home whose settings turn the update check off, so making the
# picture reads and writes nothing of the builder's and sends nothing. In a
# sanitizer build the leak check is left to the tests, as for the other runs
# of the whole program.
#
# In: TOOL, OUTPUT, WIDTH, HEIGHT, SCRATCH, SETTINGS_FOLDER (company name),
# TITLE (the program title the settings file is named after).

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home" "${SCRATCH}/runtime")
file(CHMOD "${SCRATCH}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
string(MD5 key "${TITLE}")
string(TOUPPER "${key}" key)
file(WRITE "${SCRATCH}/home/.config/${SETTINGS_FOLDER}/ServiceModules/${key}.ini" "[Settings]\nShowUpdate=0\n")
# The game's data folder is the program's own when writable: start from a
# clean one, so no saved game of an earlier run is resumed.
get_filename_component(folder "${TOOL}" DIRECTORY)
file(GLOB left "${folder}/saved-game*" "${folder}/best-results.txt*" "${folder}/*.lock")
if(left)
  file(REMOVE ${left})
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=LANGUAGE
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 "HOME=${SCRATCH}/home"
    "XDG_CONFIG_HOME=${SCRATCH}/home/.config" "XDG_DATA_HOME=${SCRATCH}/home/.local/share"
    "XDG_CACHE_HOME=${SCRATCH}/home/.cache" "XDG_RUNTIME_DIR=${SCRATCH}/runtime"
    "${TOOL}" "${OUTPUT}" ${WIDTH} ${HEIGHT}
  RESULT_VARIABLE failed TIMEOUT 120)
if(failed)
  message(FATAL_ERROR "tilvaro-screenshot failed: ${failed}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
