# What the Windows program needs beside kivora.exe, and the two Windows
# packages CPack makes from it: the portable zip and the NSIS installer.
# Everything lands in one folder (kivora.exe at its top), which is what a
# portable copy is and what the installer puts under Program Files.
#
#   kivora.exe, qt.conf                  the program; qt.conf points Qt here
#   Qt6*.dll, lib*.dll                   the DLLs it loads, found by CMake
#   platforms\qwindows.dll               Qt's Windows platform plugin
#   styles\qwindowsvistastyle.dll        the native look of the controls
#   translations\qtbase_ja.qm            Qt's own Japanese texts (はい, ...)
#   licenses\                            the licences of all of the above
#   はじめにお読みください.txt           a short Japanese read-me
#
# PNG, the one image format the program reads and writes, is built into
# Qt6Gui, so no image-format plugin ships. Nor does a print support plugin:
# Qt 6 builds its Windows printer support into Qt6PrintSupport.dll, which
# the program links and the step below finds with the other DLLs.

# Qt loads these at run time; nothing links them. Their own DLLs are found
# below with the program's.
set(kivora_qt_plugins
  QWindowsIntegrationPlugin platforms
  QWindowsVistaStylePlugin styles)
set(kivora_plugin_files "")
set(kivora_plugin_installed "")
while(kivora_qt_plugins)
  list(POP_FRONT kivora_qt_plugins plugin folder)
  if(NOT TARGET Qt6::${plugin})
    message(FATAL_ERROR "This Qt has no ${plugin} (the ${folder} plugin kivora.exe needs)")
  endif()
  install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION ${folder})
  list(APPEND kivora_plugin_files $<TARGET_FILE:Qt6::${plugin}>)
  list(APPEND kivora_plugin_installed ${folder}/$<TARGET_FILE_NAME:Qt6::${plugin}>)
endwhile()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qt.conf DESTINATION .)

# Where the DLLs can come from: Qt's bin folder and the compiler's runtime
# (libstdc++, libgcc, winpthread). Anything else the program and the plugins
# import must be a part of Windows.
set(kivora_dll_dirs $<TARGET_FILE_DIR:Qt6::Core>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${found}")
      get_filename_component(found "${found}" DIRECTORY)
      get_filename_component(found "${found}" REALPATH)
      list(APPEND kivora_dll_dirs ${found})
    endif()
  endforeach()
endif()
find_program(KIVORA_OBJDUMP NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump objdump
  NO_CMAKE_FIND_ROOT_PATH)
install(CODE "
  set(kivora_program \"$<TARGET_FILE:kivora>\")
  set(kivora_plugin_files \"${kivora_plugin_files}\")
  set(kivora_plugin_installed \"${kivora_plugin_installed}\")
  set(kivora_strip \"${CMAKE_STRIP}\")
  set(kivora_dll_dirs \"${kivora_dll_dirs}\")
  set(kivora_objdump \"${KIVORA_OBJDUMP}\")
  set(kivora_cross \"${CMAKE_CROSSCOMPILING}\")
  set(kivora_lower_case_dir \"${CMAKE_CURRENT_BINARY_DIR}/runtime-dlls-lower-case\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/runtime-dlls.cmake)

# Qt's Japanese texts: the .qm files are the same on every platform, so on
# Linux the host's (qt6-translations-l10n) serve.
find_file(KIVORA_QTBASE_JA qtbase_ja.qm
  PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(KIVORA_QTBASE_JA)
  install(FILES ${KIVORA_QTBASE_JA} DESTINATION translations)
else()
  message(WARNING "qtbase_ja.qm not found (Debian: qt6-translations-l10n): the Windows packages would show Qt's buttons in English")
endif()

# The licences. Qt's LGPL-3 and where its source came from are kept with the
# Qt that scripts/windows-qt builds; the MinGW runtime's come from Debian's
# packages of it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME Kivora-LICENSE.txt)
if(IS_DIRECTORY ${QT6_INSTALL_PREFIX}/licenses)
  install(DIRECTORY ${QT6_INSTALL_PREFIX}/licenses/ DESTINATION licenses/Qt)
elseif(EXISTS ${QT6_INSTALL_PREFIX}/LICENSES)
  install(DIRECTORY ${QT6_INSTALL_PREFIX}/LICENSES/ DESTINATION licenses/Qt)
endif()
foreach(doc
    gcc-mingw-w64-x86-64-posix-runtime:libstdc++-libgcc-copyright.txt
    mingw-w64-x86-64-dev:winpthreads-copyright.txt)
  string(REPLACE ":" ";" doc "${doc}")
  list(GET doc 0 package)
  list(GET doc 1 name)
  if(EXISTS /usr/share/doc/${package}/copyright)
    install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses/MinGW RENAME ${name})
  endif()
endforeach()
# Debian's copyright files name these instead of quoting them.
foreach(licence GPL-3 LGPL-2.1)
  if(EXISTS /usr/share/common-licenses/${licence})
    install(FILES /usr/share/common-licenses/${licence} DESTINATION licenses/MinGW RENAME ${licence}.txt)
  endif()
endforeach()

# The read-me as Notepad opens it best: UTF-8 with a byte order mark, CR LF.
configure_file(${CMAKE_CURRENT_LIST_DIR}/readme-ja.txt readme-ja.lf.txt @ONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/readme-ja.lf.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
string(ASCII 239 187 191 bom)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/readme-ja.txt "${bom}${readme}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/readme-ja.txt DESTINATION . RENAME "はじめにお読みください.txt")

# ---- the packages ----
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_FILE_NAME Kivora-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kivora)
# The installer's own name is set per generator (windows/cpack-options.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)

# NSIS: a 64-bit installer (Debian's default stub is 32-bit, which a 64-bit
# only Windows or Wine cannot start), into Program Files for all users, with
# a Start-menu entry and an uninstaller. The uninstaller removes only what it
# installed, then the folder if it is empty: the user's kvr.dat and kvr.ini
# stay, beside the program or in %APPDATA%\Kivora.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Kivora)
set(CPACK_NSIS_DISPLAY_NAME "Kivora ${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kivora)
set(CPACK_PACKAGE_EXECUTABLES kivora Kivora)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME kivora.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/icons/kivora.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/icons/kivora.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
