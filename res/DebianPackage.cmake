# The Debian package of an installation (cpack -G DEB --config
# build/CPackConfig.cmake, or the "package" target): the programs stripped,
# their shared libraries declared as dependencies by dpkg-shlibdeps rather
# than bundled, installed below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolvane)
set(CPACK_PACKAGE_VENDOR "Zolvane developers")
set(CPACK_PACKAGE_CONTACT "Zolvane developers <maintainers@zolvane.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "POP3 mailbox cleaner deleting unwanted mail by lists and rules")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary above this longer description itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zolvane logs in to the POP3 servers of its accounts, reads every waiting
message, and deletes on the server the messages that the account's white
list, black list, keyword list and ordered deletion rules select, writing
one log line per deletion.
.
The package holds the desktop program zolvane (Qt 6) and zolvane-check,
which runs the same checks without a window, for timers and scripts.")
include(CPack)
