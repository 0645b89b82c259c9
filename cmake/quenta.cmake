# Project-wide compile settings, dependencies and the test helper.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
# __FILE__ relative to the project: log lines name project paths. A compiler cache may hand the
# compiler source paths relative to the build folder: those are mapped too.
file(RELATIVE_PATH _source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" _source_from_build "${_source_from_build}")
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
# Built in the source folder, the relative path is empty: "/=" would cut every absolute path.
if(_source_from_build)
  add_compile_options(-fmacro-prefix-map=${_source_from_build}/=)
endif()
# Programs import only system DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
include_directories(${CMAKE_SOURCE_DIR})

# ---- dependencies (cross-built into DEPS_PREFIX by tools/build-deps.sh) ----
if(NOT DEPS_PREFIX OR NOT EXISTS "${DEPS_PREFIX}/lib/libcrypto.a")
  message(FATAL_ERROR "DEPS_PREFIX is not set to a built dependency prefix; run tools/setup.sh")
endif()

add_library(quenta_crypto STATIC IMPORTED GLOBAL)
set_target_properties(quenta_crypto PROPERTIES
  IMPORTED_LOCATION "${DEPS_PREFIX}/lib/libcrypto.a"
  INTERFACE_INCLUDE_DIRECTORIES "${DEPS_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt")
add_library(OpenSSL::Crypto ALIAS quenta_crypto)

add_library(quenta_sqlite3 STATIC IMPORTED GLOBAL)
set_target_properties(quenta_sqlite3 PROPERTIES
  IMPORTED_LOCATION "${DEPS_PREFIX}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${DEPS_PREFIX}/include")
add_library(SQLite::SQLite3 ALIAS quenta_sqlite3)

add_library(quenta_jpeg STATIC IMPORTED GLOBAL)
set_target_properties(quenta_jpeg PROPERTIES
  IMPORTED_LOCATION "${DEPS_PREFIX}/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${DEPS_PREFIX}/include")
add_library(JPEG::JPEG ALIAS quenta_jpeg)

find_package(jsoncpp CONFIG REQUIRED)
if(TARGET jsoncpp_static AND NOT TARGET JsonCpp::JsonCpp)
  add_library(JsonCpp::JsonCpp ALIAS jsoncpp_static)
endif()

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# Boost and stb are header-only host packages: expose only those two folders to the
# cross compiler, never the whole of /usr/include.
set(_hdr "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_hdr}")
file(CREATE_LINK /usr/include/boost "${_hdr}/boost" SYMBOLIC)
file(CREATE_LINK /usr/include/stb "${_hdr}/stb" SYMBOLIC)
add_library(quenta_boost INTERFACE)
target_include_directories(quenta_boost SYSTEM INTERFACE "${_hdr}")
target_compile_definitions(quenta_boost INTERFACE BOOST_ALL_NO_LIB BOOST_UUID_FORCE_AUTO_LINK=0)
add_library(Boost::headers ALIAS quenta_boost)
add_library(quenta_stb INTERFACE)
target_include_directories(quenta_stb SYSTEM INTERFACE "${_hdr}")
add_library(stb::stb ALIAS quenta_stb)

# Code signing of the shipped programs: given a PKCS#12 file (certificate and key), every
# program that quenta_ship_program handles is signed with it (Authenticode, SHA-256) after it
# was stripped. Releases are signed with one certificate: the updater runs a downloaded full
# package only when it carries the updater's own certificate. Without the setting nothing is
# signed (development builds).
set(QUENTA_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and key")
set(QUENTA_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 password (optional)")
function(quenta_sign_program target)
  if(NOT QUENTA_SIGN_PKCS12)
    return()
  endif()
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  set(_pass)
  if(QUENTA_SIGN_PASSWORD_FILE)
    set(_pass -readpass "${QUENTA_SIGN_PASSWORD_FILE}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${OSSLSIGNCODE} sign -pkcs12 "${QUENTA_SIGN_PKCS12}" ${_pass} -h sha256
            -n "${QUENTA_PUBLISHER}" -in $<TARGET_FILE_NAME:${target}>
            -out $<TARGET_FILE_NAME:${target}>.signed
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE_NAME:${target}>.signed
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# quenta_ship_program(TARGET): a program that goes to users is shipped without its debug
# information; that stays beside it in the build folder (NAME.debug, named in the program's
# .gnu_debuglink) for reading crash dumps.
function(quenta_ship_program target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
            $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE_NAME:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  quenta_sign_program(${target})
  if(QUENTA_TESTS)
    add_test(NAME ${target}_ships_without_debug_info
      COMMAND sh -c "h=$(${CMAKE_OBJDUMP} -h \"$1\") && echo \"$h\" | grep -q gnu_debuglink && ! echo \"$h\" | grep -q ' [.]debug_' && [ -s \"$1.debug\" ]" sh
              $<TARGET_FILE:${target}>)
    set_tests_properties(${target}_ships_without_debug_info PROPERTIES LABELS unit)
  endif()
endfunction()

# ---- version data and manifests ----
# One product version for every program's version data and for what setup registers.
set(QUENTA_PRODUCT_VERSION "2.0.4.1" CACHE STRING "Product version (a.b.c.d) of every program")
set(QUENTA_PUBLISHER "Quenta" CACHE STRING "Publisher in version data and the uninstall entry")
# The product's web site (https, no trailing slash): the installer's release-notes page is its
# "/logs".
set(QUENTA_WEBSITE "https://www.quenta.cn" CACHE STRING "The product's web site")
if(NOT QUENTA_PRODUCT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "QUENTA_PRODUCT_VERSION must be four numbers a.b.c.d")
endif()

# quenta_program_resources(TARGET DESCRIPTION text [ADMINISTRATOR | AS_INVOKER] [WINDOWS]):
# version data and an application manifest. ADMINISTRATOR: the program requires administrator
# rights. AS_INVOKER: it declares that it runs with the rights it is started with; a 32-bit
# program whose name or version data says "update", "setup" or "install" and that declares no
# level is elevated at start by Windows's installer detection. Otherwise it declares no
# execution level. WINDOWS: common controls version 6. No DPI awareness: the skins have fixed
# pixel sizes.
function(quenta_program_resources target)
  cmake_parse_arguments(R "ADMINISTRATOR;AS_INVOKER;WINDOWS" "DESCRIPTION" "" ${ARGN})
  if(R_ADMINISTRATOR AND R_AS_INVOKER)
    message(FATAL_ERROR "${target}: ADMINISTRATOR and AS_INVOKER exclude each other")
  endif()
  set(RES_NAME ${target})
  set(RES_FILE_NAME ${target}.exe)
  set(RES_DESCRIPTION "${R_DESCRIPTION}")
  set(RES_PUBLISHER "${QUENTA_PUBLISHER}")
  set(RES_VERSION "${QUENTA_PRODUCT_VERSION}")
  string(REPLACE "." "," RES_VERSION_COMMAS "${QUENTA_PRODUCT_VERSION}")
  set(RES_TRUST_INFO "")
  set(_level none)
  if(R_ADMINISTRATOR)
    set(_level requireAdministrator)
  elseif(R_AS_INVOKER)
    set(_level asInvoker)
  endif()
  if(NOT _level STREQUAL "none")
    set(RES_TRUST_INFO "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level=\"${_level}\" uiAccess=\"false\"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
")
  endif()
  set(RES_COMMON_CONTROLS "")
  if(R_WINDOWS)
    set(RES_COMMON_CONTROLS [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(RES_MANIFEST ${_dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/resources/program.manifest.in ${RES_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/resources/version.rc.in ${_dir}/version.rc @ONLY)
  target_sources(${target} PRIVATE ${_dir}/version.rc)
  set_source_files_properties(${_dir}/version.rc PROPERTIES OBJECT_DEPENDS ${RES_MANIFEST})
  if(QUENTA_TESTS)
    set(_controls 0)
    if(R_WINDOWS)
      set(_controls 1)
    endif()
    add_test(NAME ${target}_version_and_manifest
      COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/support/pe_resources.py check
              $<TARGET_FILE:${target}> --version ${QUENTA_PRODUCT_VERSION}
              --level ${_level} --common-controls ${_controls})
    set_tests_properties(${target}_version_and_manifest PROPERTIES LABELS unit)
  endif()
endfunction()

# ---- tests ----
# Convention: every library folder keeps its tests in <folder>/tests/*_test.cpp and
# registers one executable with quenta_add_test(<module>_tests ...).
# Test executables run under Wine (CMAKE_CROSSCOMPILING_EMULATOR = tools/wine.sh run),
# in the project's own prefix; the "wine" fixture keeps one wineserver up for the run.
if(QUENTA_TESTS)
  enable_testing()
  find_package(GTest CONFIG REQUIRED)
  add_test(NAME wine_start COMMAND "${CMAKE_SOURCE_DIR}/tools/wine.sh" start "${CMAKE_BINARY_DIR}")
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
  add_test(NAME wine_stop COMMAND "${CMAKE_SOURCE_DIR}/tools/wine.sh" stop "${CMAKE_BINARY_DIR}")
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# Runs a test program on the test screen and takes the screenshots it asks for:
#   bash ${QUENTA_SCREENSHOT_HOST} ${CMAKE_BINARY_DIR} PROGRAM [ARGS...]
set(QUENTA_SCREENSHOT_HOST "${CMAKE_SOURCE_DIR}/tests/support/screenshot_host.sh")

# The VNC test peers (tests/peers): their scripts, and the host servers the build makes.
set(QUENTA_VNC_PEERS_SOURCE "${CMAKE_SOURCE_DIR}/tests/peers/vnc")
set(QUENTA_VNC_PEERS_BUILD "${CMAKE_BINARY_DIR}/tests/peers/vnc")

# quenta_add_test(NAME SOURCES ... [LIBS ...] [SCREEN] [TIMEOUT s] [ENVIRONMENT ...]
#                 [FIXTURES ...] [LOCKS ...] [DEPENDS targets...])
# SCREEN: the test draws on the Xvfb screen (label "screen") instead of the headless prefix.
# LOCKS: more resource locks, e.g. product_install for tests that install the product, point its
# keys at their folder or end its processes by name.
function(quenta_add_test name)
  if(NOT QUENTA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "SCREEN" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;FIXTURES;LOCKS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock quenta_test_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(_env "QUENTA_BUILD_DIR=${CMAKE_BINARY_DIR}" "QUENTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${T_ENVIRONMENT})
  set(_labels unit)
  if(T_SCREEN)
    list(APPEND _env QUENTA_SCREEN=1)
    set(_labels screen)
  endif()
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED "wine;${T_FIXTURES}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${_env}" LABELS "${_labels}")
  # Tests of the test API server share its log and scripts: one at a time. Tests on the screen
  # share one Xvfb display: one at a time, so no window shows up in another's screenshot. The
  # other tests share the headless prefix's one desktop, where a window one test opens takes the
  # activation, and with it the keyboard and open drop-downs, from another's: one at a time too.
  set(_locks ${T_LOCKS})
  if("api_server" IN_LIST T_FIXTURES)
    list(APPEND _locks api_server)
  endif()
  if(T_SCREEN)
    list(APPEND _locks xvfb_screen)
  else()
    list(APPEND _locks headless_desktop)
  endif()
  if(_locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${_locks}")
  endif()
endfunction()

# quenta_add_skin: a program's skin folders as its "ZIPRES" 129 resource.
include(${CMAKE_CURRENT_LIST_DIR}/quenta_skin.cmake)

# quenta_load_dlls_from_system: programs that run elevated import only known system DLLs.
include(${CMAKE_CURRENT_LIST_DIR}/quenta_system_dlls.cmake)
