# Install step (windows.cmake sets the kivora_* variables): copies every DLL
# that kivora.exe and Qt's plugins load, and what those load in turn, beside
# kivora.exe, and strips them with the program in a stripping install. The list is worked out from the files' import tables, so a new
# Qt module or compiler runtime is picked up without a list to keep.
if(kivora_cross)
  # CMake reads PE import tables on a Linux host only when told so.
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${kivora_objdump}")
endif()

# Windows' own DLLs, which every Windows has and no package may carry. Any
# other DLL that is not found in kivora_dll_dirs stops the install.
set(windows_dlls
  advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d9 d3d11 d3d12 dcomp dnsapi dwmapi dwrite dxgi
  gdi32 gdiplus imm32 iphlpapi kernel32 mpr msimg32 msvcrt ncrypt netapi32 ntdll ole32 oleaut32
  opengl32 propsys rpcrt4 secur32 setupapi shcore shell32 shlwapi ucrtbase user32 userenv uxtheme
  version winhttp winmm winspool wintrust wldap32 ws2_32 wtsapi32)
list(JOIN windows_dlls "|" windows_dlls)

# CMake looks DLLs up by their lower-case names, as Windows' file system
# would find them; on Linux's, Qt6Core.dll is no qt6core.dll. Links of
# lower-case names, in the build folder, stand in for the folders.
if(kivora_cross)
  set(lower_dir "${kivora_lower_case_dir}")
  file(REMOVE_RECURSE "${lower_dir}")
  file(MAKE_DIRECTORY "${lower_dir}")
  foreach(dir IN LISTS kivora_dll_dirs)
    file(GLOB dlls "${dir}/*.dll" "${dir}/*.DLL")
    foreach(dll IN LISTS dlls)
      get_filename_component(name "${dll}" NAME)
      string(TOLOWER "${name}" name)
      if(NOT EXISTS "${lower_dir}/${name}")
        file(CREATE_LINK "${dll}" "${lower_dir}/${name}" SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  set(kivora_dll_dirs "${lower_dir}")
endif()

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${kivora_program}"
  MODULES ${kivora_plugin_files}
  DIRECTORIES ${kivora_dll_dirs}
  PRE_EXCLUDE_REGEXES "^(api|ext)-ms-" "^(${windows_dlls})\\.dll$"
  # On Windows itself the search also reaches the system's folders.
  POST_EXCLUDE_REGEXES "[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(unresolved)
  message(FATAL_ERROR "kivora.exe or a Qt plugin needs DLLs found nowhere: ${unresolved}")
endif()
foreach(name IN LISTS conflicting_FILENAMES)
  message(FATAL_ERROR "${name} is found in more than one place: ${conflicting_${name}}")
endforeach()
set(files "")
foreach(dll IN LISTS resolved)
  get_filename_component(dll "${dll}" REALPATH) # the file under its own name
  list(APPEND files "${dll}")
endforeach()
list(SORT files)
foreach(dll IN LISTS files)
  message(STATUS "Runtime DLL: ${dll}")
endforeach()
file(INSTALL ${files} DESTINATION "${CMAKE_INSTALL_PREFIX}")

# Qt's DLLs and the compiler's runtime come with their debug information,
# three quarters of their size.
if(CMAKE_INSTALL_DO_STRIP AND kivora_strip)
  set(installed ${kivora_plugin_installed})
  foreach(dll IN LISTS files)
    get_filename_component(name "${dll}" NAME)
    list(APPEND installed "${name}")
  endforeach()
  foreach(name IN LISTS installed)
    execute_process(COMMAND "${kivora_strip}" --strip-unneeded "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
