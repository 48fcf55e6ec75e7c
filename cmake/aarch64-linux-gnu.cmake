# Cross build for Linux arm64 (aarch64) with Debian's cross compiler and the arm64 libraries of
# the same system (multiarch: libx11-dev:arm64, libsndfile1-dev:arm64, ...); scripts/release-root
# build-arm64 makes such a Debian 11 root. Programs the build runs (the LV2 description's generator,
# GoogleTest's discovery) and CTest's tests run through qemu-user.
# Usage: cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(PEKT_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${PEKT_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PEKT_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PEKT_CROSS_TRIPLE})

# Headers and libraries of the target architecture only; the build machine's programs.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
# pkg-config reads the arm64 descriptions (multiarch) and the architecture-free ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PEKT_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The same bits as on x86-64: gcc contracts multiplies and adds into fused ones on arm64 unless
# told not to, which the project's -ffp-contract=off already does.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
