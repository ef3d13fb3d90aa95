# Windows programs built on Linux with MinGW-w64 (x86_64), the -posix compilers: their runtime has
# std::thread and std::mutex, which the -win32 ones lack. Run under Wine by ctest (tests).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(YLIB_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
