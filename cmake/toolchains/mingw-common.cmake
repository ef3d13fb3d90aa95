# Shared part of the MinGW-w64 toolchains: YLIB_MINGW_TRIPLET names the target.
set(CMAKE_C_COMPILER ${YLIB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YLIB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${YLIB_MINGW_TRIPLET}-windres)
# Libraries and headers of the target (zlib from libz-mingw-w64-dev, GoogleTest built by the
# project) are looked for under the cross root only; programs of the build machine everywhere.
set(CMAKE_FIND_ROOT_PATH /usr/${YLIB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every .exe runs alone: the C++, GCC and threads runtimes are linked in. The runtime's binmode
# object makes every stream binary from the start (the standard ones included), so a program
# writes the same bytes as on Linux instead of turning each line end into CR LF.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static /usr/${YLIB_MINGW_TRIPLET}/lib/binmode.o")
