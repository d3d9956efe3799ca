# Cross-compiles for 64-bit Windows with Debian's MinGW-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The -posix compilers have std::thread and std::mutex; the win32 variants lack them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FORMRT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FORMRT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FORMRT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FORMRT_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FORMRT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Everything linked in: an executable needs no DLL beside the system's (without this it
# looks for MinGW's runtime DLLs and, under Wine, ends with status 53 saying nothing).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests and tools run the executables through Wine.
find_program(FORMRT_WINE wine)
if(FORMRT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FORMRT_WINE})
endif()
