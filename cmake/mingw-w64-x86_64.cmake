# Cross-building the Windows program with Debian's mingw-w64 (the
# g++-mingw-w64-x86-64-posix package: the POSIX thread model, which the
# C++ standard library's threads and time need).
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FW_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FW_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FW_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FW_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to copy to the technician's laptop: the C++ runtime, libgcc and
# winpthread linked in, no DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and discovery run the programs under wine where it is installed.
find_program(FW_WINE NAMES wine wine64)
if(FW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FW_WINE})
endif()
