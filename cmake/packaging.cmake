# Packages (`cpack` in a build folder, or scripts/package):
#  - ZIP "shop-BUILD-windows.zip" / "shop-BUILD-linux.zip": one top folder holding the whole
#    installation as the host finds it (the program, data/ beside it; on Windows the Qt runtime too).
#    This is also the self-update archive: the apply script copies that folder over an installation,
#    and the app takes only "shop-….zip" names. Publish it with `talvor-platform publish`.
#  - TGZ (Linux): the same folder as a tarball, to unpack and run where the Qt libraries are installed.
#  - DEB (Linux): the system installation of host/CMakeLists.txt (lib/talvor-shop/, a quembo link in
#    bin/, the desktop entry and the icon).
# The archives are what the self-update installs, and a system folder is updated by apt instead: a
# build with TALVOR_SELF_UPDATE makes the archives, a build without it the Debian package (so
# scripts/package configures two builds).
# The folder of the archives is its own component, so it never mixes with the system layout.
# Installed, neither needs a library search path of its own: on Linux every library comes from the
# system, on Windows it lies beside the program.
set_target_properties(quembo app app_camera app_archive PROPERTIES INSTALL_RPATH "")
# The app's option (on unless configured off); packaging_generators.cmake reads it too.
if(DEFINED TALVOR_SELF_UPDATE AND NOT TALVOR_SELF_UPDATE)
    set(CPACK_TALVOR_SELF_UPDATE OFF)
else()
    set(CPACK_TALVOR_SELF_UPDATE ON)
endif()
install(TARGETS quembo RUNTIME DESTINATION . COMPONENT update EXCLUDE_FROM_ALL)
install(TARGETS app app_camera app_archive
    LIBRARY DESTINATION data COMPONENT update EXCLUDE_FROM_ALL
    RUNTIME DESTINATION data COMPONENT update EXCLUDE_FROM_ALL)

if(WIN32)
    # Qt's libraries, plugins and QML modules for the host, the app it loads at run time and the app's
    # parts (Qt Multimedia for the camera), put in place by Qt's own deployment tool; then every other
    # library they need (QCoro, QtKeychain, libsodium, libarchive, libzip, the compiler's runtime)
    # beside the program, where Windows looks for what the DLLs in data\ need.
    set(TALVOR_QT_BIN "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
    find_program(TALVOR_WINDEPLOYQT windeployqt HINTS "${TALVOR_QT_BIN}" REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_get_variable(TALVOR_SODIUM_PREFIX libsodium prefix)
    set(TALVOR_DLL_DIRS "${TALVOR_QT_BIN}" "${TALVOR_SODIUM_PREFIX}/bin")
    foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
        list(APPEND TALVOR_DLL_DIRS "${prefix}/bin")
    endforeach()
    get_filename_component(compiler_bin "${CMAKE_CXX_COMPILER}" DIRECTORY)
    list(APPEND TALVOR_DLL_DIRS "${compiler_bin}")
    set(dll_dirs "")
    foreach(dir IN LISTS TALVOR_DLL_DIRS)
        string(APPEND dll_dirs " \"${dir}\"")
    endforeach()
    if(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_COMPONENT update)
        include(InstallRequiredSystemLibraries)
    endif()
    install(CODE "
        set(root \"\${CMAKE_INSTALL_PREFIX}\")
        if(DEFINED ENV{DESTDIR})
            set(root \"\$ENV{DESTDIR}\${root}\")
        endif()
        execute_process(COMMAND \"${TALVOR_WINDEPLOYQT}\" --no-translations
                --qmldir \"${CMAKE_SOURCE_DIR}/app\" --dir \"\${root}\"
                \"\${root}/quembo.exe\" \"\${root}/data/app.dll\" \"\${root}/data/app-camera.dll\"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR \"windeployqt failed: \${result}\")
        endif()
        file(TO_CMAKE_PATH \"\$ENV{SystemRoot}/System32\" system)
        file(GET_RUNTIME_DEPENDENCIES
            EXECUTABLES \"\${root}/quembo.exe\"
            LIBRARIES \"\${root}/data/app.dll\" \"\${root}/data/app-camera.dll\" \"\${root}/data/app-archive.dll\"
            DIRECTORIES \"\${root}\"${dll_dirs} \"\${system}\"
            PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
            POST_EXCLUDE_REGEXES \"[Ss]ystem32\"
            RESOLVED_DEPENDENCIES_VAR found UNRESOLVED_DEPENDENCIES_VAR missing)
        if(missing)
            message(FATAL_ERROR \"libraries not found: \${missing}\")
        endif()
        foreach(library IN LISTS found)
            get_filename_component(name \"\${library}\" NAME)
            if(NOT EXISTS \"\${root}/\${name}\")
                file(INSTALL \"\${library}\" DESTINATION \"\${root}\")
            endif()
        endforeach()" COMPONENT update EXCLUDE_FROM_ALL)
    set(TALVOR_ARCHIVE_PLATFORM windows)
    set(CPACK_GENERATOR ZIP)
else()
    set(TALVOR_ARCHIVE_PLATFORM linux)
    if(CPACK_TALVOR_SELF_UPDATE)
        set(CPACK_GENERATOR ZIP TGZ)
    else()
        set(CPACK_GENERATOR DEB)
    endif()
    # A command on the PATH for the program that lives with its app library in lib/talvor-shop/
    # (the host finds data/ beside its real path, so a link is enough).
    install(CODE "
        set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
        file(MAKE_DIRECTORY \"\${bin}\")
        file(CREATE_LINK ../lib/talvor-shop/quembo \"\${bin}/quembo\" SYMBOLIC)")
    # What a Debian system expects beside a program: its copyright, changelog and manual page.
    set(debian ${CMAKE_BINARY_DIR}/debian)
    file(WRITE ${debian}/copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: talvor-shop
Source: https://talvor.example/shop

Files: *
Copyright: 2026 TALVOR
License: TALVOR
 All rights reserved.
")
    string(TIMESTAMP changed "%a, %d %b %Y %H:%M:%S +0000" UTC)
    file(WRITE ${debian}/changelog "talvor-shop (${PROJECT_VERSION}.${TALVOR_APP_BUILD}) stable; urgency=medium

  * Build ${TALVOR_APP_BUILD}.

 -- TALVOR <shop@talvor.example>  ${changed}
")
    file(WRITE ${debian}/quembo.1 ".TH QUEMBO 1 \"\" \"TALVOR Shop ${PROJECT_VERSION}\" \"User Commands\"
.SH NAME
quembo \\- TALVOR Shop, a desktop shopping client
.SH SYNOPSIS
.B quembo
[\\fB\\-\\-base\\-url\\fR \\fIURL\\fR] [\\fB\\-\\-ca\\-cert\\fR \\fIFILE\\fR] [\\fB\\-\\-screenshot\\fR \\fIFILE\\fR]
.SH DESCRIPTION
Shop in the stores of the TALVOR platform: browse, search, keep a cart and follow orders.
.TP
.BI \\-\\-base\\-url \" URL\"
the platform server to use instead of the built-in one: an https address, or plain http on this
computer only (127.0.0.1, [::1], localhost); any other is ignored. Sign-ins are kept per server.
.TP
.BI \\-\\-ca\\-cert \" FILE\"
trust one more certificate authority (development servers only)
.TP
.BI \\-\\-screenshot \" FILE\"
render the first settled screen to a PNG file and exit
")
    file(ARCHIVE_CREATE OUTPUT ${debian}/changelog.gz PATHS ${debian}/changelog FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
    file(ARCHIVE_CREATE OUTPUT ${debian}/quembo.1.gz PATHS ${debian}/quembo.1 FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
    install(FILES ${debian}/copyright ${debian}/changelog.gz DESTINATION share/doc/talvor-shop)
    install(FILES ${debian}/quembo.1.gz DESTINATION share/man/man1)
endif()

set(CPACK_PACKAGE_NAME "talvor-shop")
set(CPACK_PACKAGE_VENDOR "TALVOR")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}.${TALVOR_APP_BUILD}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop shopping client for the stores of the TALVOR platform")
set(CPACK_PACKAGE_CONTACT "TALVOR <shop@talvor.example>")
set(CPACK_PACKAGE_FILE_NAME "shop-${TALVOR_APP_BUILD}-${TALVOR_ARCHIVE_PLATFORM}")
set(CPACK_STRIP_FILES ON)

# Archives: only the installation folder, under one top folder named like the file.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL update)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")

# Debian: the default (system) install rules, not the archive's component.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvor.example/shop")
set(CPACK_PACKAGE_DESCRIPTION "Choose a store, browse and search its catalogue, keep a cart and hand
over to the store's checkout; follow orders, returns, the wishlist and
subscriptions, in English or one of sixteen Indian languages.")
# Debian 12 package names. The linked libraries also come from dpkg-shlibdeps; the rest is loaded at
# run time: the QML modules the views import (and Qt.labs.folderlistmodel, which the non-native file
# dialog imports), the SVG image plugin (in libqt6svg6), the platform plugins (only recommended by
# libqt6gui6) and libsecret, which QtKeychain opens to reach the Secret Service. Checked by the
# package.deb-depends test and scripts/check-deb.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(TALVOR_DEB_DEPENDS
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
    qml6-module-qt-labs-folderlistmodel qml6-module-qtquick-shapes qml6-module-qtmultimedia
    libqt6svg6 qt6-qpa-plugins
    libqt6keychain1 libsecret-1-0 libqcoro6core0 libqcoro6network0 libqcoro6qml0)
list(JOIN TALVOR_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Indian scripts and colour emoji in the app's font family (Noto Sans), when the desktop lacks them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-color-emoji")
if(TALVOR_TESTS AND NOT WIN32 AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    # Whether this Debian can install what the package asks for: seconds, where building it takes minutes.
    # The answer does not depend on the build, so the sanitizer build leaves it to the plain one.
    file(WRITE ${CMAKE_BINARY_DIR}/debian/relations "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}
Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}
")
    add_test(NAME package.deb-depends
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-deb --relations ${CMAKE_BINARY_DIR}/debian/relations)
    set_tests_properties(package.deb-depends PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
# The desktop entry names the program by its installed path: the package installs where the build
# was configured to (scripts/package configures /usr). Archives install at their top folder.
set(CPACK_TALVOR_DEB_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/packaging_generators.cmake")
include(CPack)
