# Cross build for arm-linux-gnueabihf (Debian's cross compiler and multiarch packages);
# the target's programs (tests, test discovery) run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# Libraries and CMake packages from /usr/lib/arm-linux-gnueabihf (Debian multiarch).
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# GCC notes (not warnings) that the passing of some 64-bit-aligned types
# changed in GCC 7.1; everything here is built with one compiler.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
