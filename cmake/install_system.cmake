# Install-time half of the install rules (cmake/packaging.cmake): the places
# that depend on the prefix the files are installed under, which is only
# known now (`cmake --install --prefix`, or /usr when CPack installs).
# Debian's zsh reads vendor completions from /usr/share/zsh/vendor-completions,
# every zsh reads <prefix>/share/zsh/site-functions for other prefixes.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(zsh_dir share/zsh/vendor-completions)
else()
  set(zsh_dir share/zsh/site-functions)
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${zsh_dir}" TYPE FILE FILES "${QUILLIX_ZSH_COMPLETION}")

# The unit names the installed program; one staging file per prefix.
set(QUILLIX_PROGRAM "${CMAKE_INSTALL_PREFIX}/${QUILLIX_BINDIR}/quillix")
string(MD5 prefix_hash "${CMAKE_INSTALL_PREFIX}")
set(unit "${QUILLIX_UNIT_STAGING}/quillix-${prefix_hash}.service")
configure_file("${QUILLIX_UNIT_TEMPLATE}" "${unit}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE FILES "${unit}"
     RENAME quillix.service)

# The service reads its dictionaries from /var/lib/quillix; a system-wide
# install (the package) provides the empty folder.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  file(INSTALL DESTINATION "/var/lib" TYPE DIRECTORY FILES "${QUILLIX_UNIT_STAGING}/quillix"
       DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
