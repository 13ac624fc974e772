# Read by cpack once per generator: the Debian package is the system layout, every other package the
# installation folder of the update archive.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_TALVOR_DEB_PREFIX}")
    set(CPACK_MONOLITHIC_INSTALL ON)
    unset(CPACK_COMPONENTS_ALL)
endif()
# An explicit `cpack -G` must not undo the split either: an archive whose app never updates itself,
# or a system package whose app would overwrite its own system folder.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TALVOR_SELF_UPDATE)
    message(FATAL_ERROR "The Debian package comes from a build configured with -DTALVOR_SELF_UPDATE=OFF")
elseif(NOT CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_TALVOR_SELF_UPDATE)
    message(FATAL_ERROR "The ${CPACK_GENERATOR} archive comes from a build with the self-update (TALVOR_SELF_UPDATE)")
endif()
