# Cross build for 64-bit Windows with Debian's mingw-w64 compilers; the tests run under wine.
# Usage: cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PEKT_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix-thread variant: GoogleTest builds only with it, and with -static its thread library is
# linked in, so the programs need no DLL beyond those of Windows itself.
set(CMAKE_C_COMPILER ${PEKT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PEKT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PEKT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PEKT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A host loads the plug-in without our compiler's runtime DLLs next to it. No link time in the
# PE header, so a rebuild gives the same bytes.
set(PEKT_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${PEKT_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${PEKT_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${PEKT_STATIC_RUNTIME}")

# CTest starts every Windows program through wine, with its own prefix inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wine-prefix")
