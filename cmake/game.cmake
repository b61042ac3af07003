# What the Linux build (CMakeLists.txt) and the Windows build
# (windows/CMakeLists.txt) of the game have alike: the language, where the
# programs go, the build type unless one is given, the options both offer,
# and the game's sources, so that a new file in one of the game's folders is
# built by both.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(QUILLON_LOG "Write the developer log (log.txt)" OFF)
option(QUILLON_WERROR "Treat warnings as errors" OFF)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH game_top)
file(GLOB game_sources CONFIGURE_DEPENDS
     ${game_top}/app/*.cpp ${game_top}/page/*.cpp ${game_top}/paint/*.cpp ${game_top}/controls/*.cpp
     ${game_top}/screens/*.cpp ${game_top}/print/*.cpp ${game_top}/music/*.cpp)
