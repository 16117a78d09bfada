# Read by cpack once per generator: the installer is Kivora-<version>-setup.exe,
# the portable zip keeps Kivora-<version>-windows-x64 (also its folder's name).
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "Kivora-${CPACK_PACKAGE_VERSION}-setup")
endif()
