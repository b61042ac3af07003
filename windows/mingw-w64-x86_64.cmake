# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain. 64-bit,
# because Debian's wine64 runs it as it is, while a 32-bit program needs the
# i386 architecture added and about 2 GB more of Wine.
# The posix flavour of the compiler: the music's sequencer uses std::thread
# and std::mutex, which the win32 flavour of GCC 12 does not provide.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
