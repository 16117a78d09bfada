# CPack runs this after staging the install and before packing. Debian wants
# two files in /usr/share/doc/<package> that only the .deb carries: the
# copyright in its machine-readable form and the changelog, gzipped at the
# highest level without a time stamp.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(doc ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME})
if(NOT IS_DIRECTORY ${doc})
  message(FATAL_ERROR "add-docs: no staged doc folder ${doc}")
endif()
set(here ${CMAKE_CURRENT_LIST_DIR})

# A changelog that lags behind the version would go out unnoticed otherwise.
file(STRINGS ${here}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "add-docs: packaging/deb/changelog starts with \"${top}\", not version ${CPACK_PACKAGE_VERSION}")
endif()

file(COPY_FILE ${here}/copyright ${doc}/copyright)
execute_process(COMMAND gzip -9 -n -c ${here}/changelog OUTPUT_FILE ${doc}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${doc}/copyright ${doc}/changelog.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
