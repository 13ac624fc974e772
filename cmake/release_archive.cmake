# The update archive (`cpack` in the build folder): a ZIP with one top folder holding the whole
# installation, laid out as the host finds it (the program, data/ beside it), which the app's apply
# script copies over an installation. Publish it with `talvor-platform publish`.
install(TARGETS quembo RUNTIME DESTINATION . COMPONENT update EXCLUDE_FROM_ALL)
install(TARGETS app
    LIBRARY DESTINATION data COMPONENT update EXCLUDE_FROM_ALL
    RUNTIME DESTINATION data COMPONENT update EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME "talvor-shop")
set(CPACK_PACKAGE_VENDOR "TALVOR")
if(WIN32)
    set(TALVOR_ARCHIVE_PLATFORM windows)
else()
    set(TALVOR_ARCHIVE_PLATFORM linux)
endif()
# The app takes only "shop-….zip" names; the top folder carries the same name.
set(CPACK_PACKAGE_FILE_NAME "shop-${TALVOR_APP_BUILD}-${TALVOR_ARCHIVE_PLATFORM}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL update)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
include(CPack)
