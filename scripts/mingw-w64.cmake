# CMake toolchain for the Windows build: Debian's mingw-w64 with POSIX threads, which
# the game's std::thread and std::mutex need. The libraries built for it (SDL2, libpng)
# come in through CMAKE_FIND_ROOT_PATH, which the build script sets on the command line.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZADER_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZADER_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZADER_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZADER_MINGW}-windres)

# Only the cross prefix and the libraries built for it, never the machine's own.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZADER_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
