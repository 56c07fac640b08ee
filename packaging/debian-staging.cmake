# Runs inside cpack, after the install into the staging folder and before the
# package is made from it: turns the plain install into what a Debian system
# expects.
#  - A game's command lives in /usr/games, so the link moves there from
#    /usr/bin. The program itself stays in its own folder, where it finds
#    license.txt (and a picture.png) beside it and the shared data by the
#    same relative paths as in any other install.
#  - Manual pages and changelogs are compressed with gzip -9n.
#  - /usr/share/doc/tilvaro/copyright in the machine-readable format.
#  - Lintian's overrides, for the tags packaging/README.md explains.
#
# In: CPACK_TEMPORARY_INSTALL_DIRECTORY, CPACK_PACKAGING_INSTALL_PREFIX and the
# CPACK_TILVARO_ variables of debian-package.cmake.

set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${usr}")
  message(FATAL_ERROR "Nothing was installed under ${usr}")
endif()
set(dir_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Makes DIR (below the staging prefix) and its missing parents rwxr-xr-x.
function(make_folder dir)
  set(path "${usr}")
  string(REPLACE "/" ";" parts "${dir}")
  foreach(part IN LISTS parts)
    string(APPEND path "/${part}")
    if(NOT IS_DIRECTORY "${path}")
      file(MAKE_DIRECTORY "${path}")
      file(CHMOD "${path}" PERMISSIONS ${dir_permissions})
    endif()
  endforeach()
endfunction()

# gzip -9n: no name and no time stamp in the header, so the same input always
# gives the same bytes.
function(compress source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
  file(CHMOD "${target}" PERMISSIONS ${file_permissions})
endfunction()

# The command: /usr/games/tilvaro -> ../libexec/tilvaro/tilvaro.
set(old_link "${usr}/${CPACK_TILVARO_BINDIR}/tilvaro")
if(NOT IS_SYMLINK "${old_link}")
  message(FATAL_ERROR "The install made no link ${old_link}")
endif()
file(REMOVE "${old_link}")
file(GLOB left "${usr}/${CPACK_TILVARO_BINDIR}/*")
if(NOT left)
  file(REMOVE_RECURSE "${usr}/${CPACK_TILVARO_BINDIR}")
endif()
make_folder(games)
file(RELATIVE_PATH link_target "/games" "/${CPACK_TILVARO_PROGDIR}/tilvaro")
file(CREATE_LINK "${link_target}" "${usr}/games/tilvaro" SYMBOLIC)

# The manual page.
set(man "${usr}/${CPACK_TILVARO_MANPAGE}")
if(NOT EXISTS "${man}")
  message(FATAL_ERROR "The install made no manual page ${man}")
endif()
compress("${man}" "${man}.gz")
file(REMOVE "${man}")

# Copyright and changelog.
make_folder("${CPACK_TILVARO_DOCDIR}")
file(COPY_FILE "${CPACK_TILVARO_COPYRIGHT}" "${usr}/${CPACK_TILVARO_DOCDIR}/copyright")
file(CHMOD "${usr}/${CPACK_TILVARO_DOCDIR}/copyright" PERMISSIONS ${file_permissions})
compress("${CPACK_TILVARO_CHANGELOG}" "${usr}/${CPACK_TILVARO_DOCDIR}/changelog.Debian.gz")

# Lintian's overrides.
make_folder(share/lintian/overrides)
file(COPY_FILE "${CPACK_TILVARO_LINTIAN_OVERRIDES}" "${usr}/share/lintian/overrides/tilvaro")
file(CHMOD "${usr}/share/lintian/overrides/tilvaro" PERMISSIONS ${file_permissions})
