# Install step (windows.cmake sets kivora_program, kivora_plugin_files,
# kivora_dll_dirs, kivora_objdump, kivora_cross): copies every DLL that
# kivora.exe and Qt's plugins load, and what those load in turn, beside
# kivora.exe. The list is worked out from the files' import tables, so a new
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

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${kivora_program}"
  MODULES ${kivora_plugin_files}
  DIRECTORIES ${kivora_dll_dirs}
  PRE_EXCLUDE_REGEXES "^(api|ext)-ms-" "^(${windows_dlls})\\.dll$"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(unresolved)
  message(FATAL_ERROR "kivora.exe or a Qt plugin needs DLLs found nowhere: ${unresolved}")
endif()
foreach(name IN LISTS conflicting_FILENAMES)
  message(FATAL_ERROR "${name} is found in more than one place: ${conflicting_${name}}")
endforeach()
list(SORT resolved)
foreach(dll IN LISTS resolved)
  get_filename_component(name "${dll}" NAME)
  message(STATUS "Runtime DLL: ${name} (${dll})")
endforeach()
file(INSTALL ${resolved} DESTINATION "${CMAKE_INSTALL_PREFIX}" FOLLOW_SYMLINK_CHAIN)
