# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 GCC, POSIX thread model
# (g++-mingw-w64-x86-64-posix, so std::thread works), against the dependencies that
# scripts/windows/deps.sh builds into its cache, and runs what it builds under wine.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DVEXELTO_WINDOWS_PREFIX="$(scripts/windows/deps.sh --print-prefix)"
#
# VEXELTO_WINDOWS_PREFIX (a cache variable, or the environment variable of that name)
# is the dependency prefix: Qt 6, ISA-L, libspng, zlib and GoogleTest built for MinGW.
# Without it, the one prefix under ${VEXELTO_WINDOWS_CACHE:-$HOME/.cache/vexelto-windows}
# is taken when there is exactly one.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXELTO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXELTO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXELTO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXELTO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VEXELTO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VEXELTO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# --- the dependency prefix ------------------------------------------------------------
if(NOT VEXELTO_WINDOWS_PREFIX AND DEFINED ENV{VEXELTO_WINDOWS_PREFIX})
  set(VEXELTO_WINDOWS_PREFIX "$ENV{VEXELTO_WINDOWS_PREFIX}")
endif()
if(NOT VEXELTO_WINDOWS_PREFIX)
  if(DEFINED ENV{VEXELTO_WINDOWS_CACHE})
    set(_vexelto_cache "$ENV{VEXELTO_WINDOWS_CACHE}")
  else()
    set(_vexelto_cache "$ENV{HOME}/.cache/vexelto-windows")
  endif()
  file(GLOB _vexelto_prefixes LIST_DIRECTORIES true "${_vexelto_cache}/*/prefix")
  list(LENGTH _vexelto_prefixes _vexelto_count)
  if(_vexelto_count EQUAL 1)
    set(VEXELTO_WINDOWS_PREFIX "${_vexelto_prefixes}")
  else()
    message(FATAL_ERROR "Set VEXELTO_WINDOWS_PREFIX to the prefix of scripts/windows/deps.sh "
                        "(scripts/windows/deps.sh --print-prefix); found ${_vexelto_count} "
                        "under ${_vexelto_cache}")
  endif()
endif()
set(VEXELTO_WINDOWS_PREFIX "${VEXELTO_WINDOWS_PREFIX}" CACHE PATH
    "Prefix of the MinGW dependencies built by scripts/windows/deps.sh")
# try_compile projects read this file again: hand them the prefix too.
set(ENV{VEXELTO_WINDOWS_PREFIX} "${VEXELTO_WINDOWS_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXELTO_WINDOWS_PREFIX)

# Headers, libraries and CMake packages only from the prefix and the MinGW runtime;
# programs (moc, rcc, msgfmt, ...) from the host.
set(CMAKE_FIND_ROOT_PATH "${VEXELTO_WINDOWS_PREFIX}" "/usr/${VEXELTO_MINGW_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(PREPEND CMAKE_PREFIX_PATH "${VEXELTO_WINDOWS_PREFIX}")

# pkg-config sees the prefix's .pc files and nothing of the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VEXELTO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# Qt 6 for a cross build runs the host's moc, rcc and uic: Debian's Qt of the same version.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH "/usr" CACHE PATH "Host Qt for the build tools")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake" CACHE PATH "Host Qt's CMake packages")
endif()

# CTest and add_custom_command run the built programs under 64-bit wine, in a wine
# prefix of the build's own, with the dependency DLLs and the MinGW runtime on WINEPATH.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _vexelto_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(_vexelto_libstdcxx AND IS_ABSOLUTE "${_vexelto_libstdcxx}")
  get_filename_component(VEXELTO_MINGW_RUNTIME_DIR "${_vexelto_libstdcxx}" DIRECTORY)
else()
  set(VEXELTO_MINGW_RUNTIME_DIR "/usr/lib/gcc/${VEXELTO_MINGW_TRIPLET}/12-posix")
endif()
set(VEXELTO_WINE_DLL_PATH
    "${VEXELTO_WINDOWS_PREFIX}/bin" "${VEXELTO_MINGW_RUNTIME_DIR}" "/usr/${VEXELTO_MINGW_TRIPLET}/lib")
if(NOT VEXELTO_WINEPREFIX)
  if(DEFINED ENV{VEXELTO_WINEPREFIX})
    set(VEXELTO_WINEPREFIX "$ENV{VEXELTO_WINEPREFIX}")
  else()
    set(VEXELTO_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  endif()
endif()
set(VEXELTO_WINEPREFIX "${VEXELTO_WINEPREFIX}" CACHE PATH "Wine prefix the built programs run in")
set(_vexelto_emulator "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" --wineprefix "${VEXELTO_WINEPREFIX}")
foreach(_dir IN LISTS VEXELTO_WINE_DLL_PATH)
  list(APPEND _vexelto_emulator --dll-path "${_dir}")
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR "${_vexelto_emulator}" CACHE STRING
    "Runs the built Windows programs (tests, generators) under wine" FORCE)
