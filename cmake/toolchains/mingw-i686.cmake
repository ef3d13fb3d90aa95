# Windows programs built on Linux with MinGW-w64 (i686), the -posix compilers: their runtime has
# std::thread and std::mutex, which the -win32 ones lack. Run under Wine by ctest (tests).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(YLIB_MINGW_TRIPLET i686-w64-mingw32)
# Floating point in SSE registers, as on x86-64: the x87 unit's wider registers round twice and
# would change numbers of the target now and then.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
