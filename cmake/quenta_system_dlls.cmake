# Programs that run elevated (setup, uninstall, update) load no DLL from where another user can
# write. Windows resolves a program's static imports before its first line runs, searching the
# program's own folder first (the temporary folder, a downloaded package's folder) for every DLL
# outside the known system set. Such programs therefore import only DLLs that are known on
# Windows 7, 8 and 10 alike; the other system DLLs they use are delay-loaded, and
# foundation/core/system_dlls.cpp loads them from the system folder by full path at their first
# call.

# The system DLLs the elevated programs use beyond that known set; OpenSSL's libcrypto brings
# bcrypt and crypt32. gdiplus is known from Windows 10 on, wininet only up to Windows 7.
set(QUENTA_DELAY_LOADED_DLLS iphlpapi msimg32 bcrypt winhttp crypt32 wininet wintrust gdiplus)
set(QUENTA_DELAY_IMPORT_DIR "${CMAKE_BINARY_DIR}/delay_import_libs")
set(QUENTA_DELAY_IMPORT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/delay_import_lib.py")

set(_delay_libs)
foreach(_dll ${QUENTA_DELAY_LOADED_DLLS})
  list(APPEND _delay_libs "${QUENTA_DELAY_IMPORT_DIR}/lib${_dll}.a")
endforeach()
add_custom_command(OUTPUT ${_delay_libs}
  COMMAND python3 "${QUENTA_DELAY_IMPORT_SCRIPT}" ${QUENTA_TRIPLE} "${QUENTA_DELAY_IMPORT_DIR}"
          ${QUENTA_DELAY_LOADED_DLLS}
  DEPENDS "${QUENTA_DELAY_IMPORT_SCRIPT}"
  COMMENT "Writing delay-import libraries" VERBATIM)
add_custom_target(quenta_delay_import_libs DEPENDS ${_delay_libs})
set(QUENTA_DELAY_IMPORT_LIBS ${_delay_libs})

# quenta_load_dlls_from_system(TARGET [NO_IMPORT_TEST]): TARGET links the delay-import
# libraries instead of the toolchain's import libraries of the same names (its -L folder is
# searched first), and its entry calls quenta::LoadDllsFromSystemOnly first. The test
# TARGET_imports_system_dlls reads the import tables of TARGET in this build and in the other
# target's build when it exists (NO_IMPORT_TEST: none, for test programs).
function(quenta_load_dlls_from_system target)
  cmake_parse_arguments(D "NO_IMPORT_TEST" "" "" ${ARGN})
  add_dependencies(${target} quenta_delay_import_libs)
  target_link_options(${target} BEFORE PRIVATE "-L${QUENTA_DELAY_IMPORT_DIR}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QUENTA_DELAY_IMPORT_LIBS})
  if(NOT QUENTA_TESTS OR D_NO_IMPORT_TEST)
    return()
  endif()
  # The x86 release is built beside this one (build/i686-w64-mingw32) but never runs tests:
  # its programs are checked from here.
  file(RELATIVE_PATH _relative "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(_builds "${CMAKE_BINARY_DIR}" DIRECTORY)
  set(_other)
  foreach(_triple x86_64-w64-mingw32 i686-w64-mingw32)
    if(NOT _triple STREQUAL QUENTA_TRIPLE)
      set(_other "${_builds}/${_triple}/${_relative}/${target}.exe")
    endif()
  endforeach()
  add_test(NAME ${target}_imports_system_dlls
    COMMAND python3 "${PROJECT_SOURCE_DIR}/tests/support/pe_imports.py" check
            $<TARGET_FILE:${target}> --optional "${_other}"
            --delay-loaded ${QUENTA_DELAY_LOADED_DLLS})
  set_tests_properties(${target}_imports_system_dlls PROPERTIES LABELS unit)
endfunction()
