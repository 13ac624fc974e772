# Read by cpack once per generator: the Debian package is the system layout, every other package the
# installation folder of the update archive.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_TALVOR_DEB_PREFIX}")
    set(CPACK_MONOLITHIC_INSTALL ON)
    unset(CPACK_COMPONENTS_ALL)
endif()
