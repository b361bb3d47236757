# What a Linux installation holds besides the programs (manual pages, bash completion, the
# license, the changelog, lintian's accepted warnings), and the Debian package made from it:
# `cpack -G DEB` in a build folder gives lumaclip_VERSION_ARCH.deb with every installed file under
# /usr. The programs, the request layer, the desktop entry, the icons and the AppStream
# description install from their own folders.
include(GNUInstallDirs)

set(LUMACLIP_CONTACT "The Lumaclip developers <lumaclip@users.noreply.github.com>")
set(lumaclip_package_dir ${PROJECT_BINARY_DIR}/package)
set(lumaclip_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lumaclip)

# Debian keeps manual pages and changelogs compressed with gzip -9n (no name, no time stamp).
function(lumaclip_gzip_file source target)
  add_custom_command(
    OUTPUT ${target}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    COMMAND gzip -9nf ${target}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(lumaclip_compressed "")
foreach(program lumaclip lumaclip-cli)
  if(TARGET ${program})
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in
                   ${lumaclip_package_dir}/${program}.1 @ONLY)
    lumaclip_gzip_file(${lumaclip_package_dir}/${program}.1 ${lumaclip_package_dir}/man/${program}.1)
    list(APPEND lumaclip_compressed ${lumaclip_package_dir}/man/${program}.1.gz)
    install(FILES ${lumaclip_package_dir}/man/${program}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
lumaclip_gzip_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                   ${lumaclip_package_dir}/doc/changelog)
list(APPEND lumaclip_compressed ${lumaclip_package_dir}/doc/changelog.gz)
add_custom_target(lumaclip_compressed_docs ALL DEPENDS ${lumaclip_compressed})

if(TARGET lumaclip-cli)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/lumaclip-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# The copyright file in Debian's machine-readable form, its license text taken from LICENSE:
# each line indented by a space, an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE lumaclip_license)
string(FIND "${lumaclip_license}" "Permission is hereby granted" lumaclip_license_start)
string(SUBSTRING "${lumaclip_license}" ${lumaclip_license_start} -1 lumaclip_license)
string(STRIP "${lumaclip_license}" lumaclip_license)
string(REPLACE "\n\n" "\n.\n" lumaclip_license "${lumaclip_license}")
string(REPLACE "\n" "\n " LUMACLIP_LICENSE_TEXT " ${lumaclip_license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${lumaclip_package_dir}/doc/copyright @ONLY)
install(FILES ${lumaclip_package_dir}/doc/copyright ${lumaclip_package_dir}/doc/changelog.gz
        DESTINATION ${lumaclip_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lumaclip)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumaclip)
set(CPACK_PACKAGE_VENDOR "The Lumaclip developers")
set(CPACK_PACKAGE_CONTACT "${LUMACLIP_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Lumaclip finds the direct address of the video behind the share link of a
short-video page. Paste the link into the window and press its one button:
the address of the video file appears, ready to copy. Only the share page
itself is fetched; nothing is downloaded, stored or configured.

The package holds the window program, lumaclip, and lumaclip-cli, which does
the same job from a terminal for one link or a whole list, with JSON output
and a check that the video answers.]=])
include(CPack)
