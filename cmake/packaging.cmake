# What `cmake --install` puts in place and what CPack packs into the .deb:
# the program, its download module, the man page, the shell completions and
# the systemd unit of `quillix serve`.
include(GNUInstallDirs)

# The man page: doc/quillix.1.scd through scdoc, gzipped (build/doc/quillix.1.gz).
find_program(SCDOC scdoc REQUIRED)
set(QUILLIX_MAN_SRC ${PROJECT_SOURCE_DIR}/doc/quillix.1.scd)
set(QUILLIX_MAN ${PROJECT_BINARY_DIR}/doc/quillix.1.gz)
add_custom_command(
  OUTPUT ${QUILLIX_MAN}
  COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC} -DIN=${QUILLIX_MAN_SRC} -DOUT=${QUILLIX_MAN}
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/make_man.cmake
  DEPENDS ${QUILLIX_MAN_SRC} ${PROJECT_SOURCE_DIR}/cmake/make_man.cmake
  COMMENT "doc/quillix.1.gz")
add_custom_target(manpage ALL DEPENDS ${QUILLIX_MAN})

install(TARGETS quillix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillix_download_module)
  install(TARGETS quillix_download_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillix)
endif()
install(FILES ${QUILLIX_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging/quillix)
set(completions ${PROJECT_SOURCE_DIR}/packaging/completions)
install(FILES ${completions}/quillix.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quillix)
install(FILES ${completions}/quillix.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# Where zsh completions and the dictionaries go depends on the prefix at
# install time (`cmake --install --prefix`, or /usr when CPack installs).
install(CODE "set(QUILLIX_ZSH_COMPLETION \"${completions}/_quillix\")
set(QUILLIX_UNIT_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/quillix.service.in\")
set(QUILLIX_UNIT_STAGING \"${PROJECT_BINARY_DIR}/packaging\")
set(QUILLIX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_system.cmake)

# The Debian package: dependencies computed by dpkg-shlibdeps from the files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline Korean-English dictionary lookup")
set(CPACK_PACKAGE_DESCRIPTION
    "quillix looks words up in local SQLite dictionary files: exact headwords,
headword prefixes and full-text search of the definitions, printed as
terminal text, Markdown, JSON or XML. It also serves the same lookups as a
read-only JSON REST API (with a systemd unit) and as MCP tools over standard
input and output, and downloads dictionaries from the latest release of the
dictionary data.")
set(QUILLIX_PACKAGE_MAINTAINER "quillix maintainers <maintainers@quillix.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${QUILLIX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dictionary forms of missed lookups read these data packages when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-ko, hunspell-en-us, wordnet-base, libedit2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
