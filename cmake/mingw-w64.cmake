# Cross-build for 64-bit Windows with mingw-w64 (POSIX thread model, so
# std::thread and std::mutex work). Programs are linked statically and run
# under Wine for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LORIVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LORIVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LORIVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LORIVEX_MINGW_PREFIX}-windres)
set(CMAKE_RC_FLAGS "-O coff")

set(CMAKE_FIND_ROOT_PATH /usr/${LORIVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT
    "-lshell32 -lole32 -luuid -lgdi32 -luser32 -ladvapi32 -lkernel32")
set(CMAKE_C_STANDARD_LIBRARIES_INIT "${CMAKE_CXX_STANDARD_LIBRARIES_INIT}")

# ctest runs the test programs through Wine.
find_program(LORIVEX_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT LORIVEX_WINE64)
  find_program(LORIVEX_WINE64 NAMES wine64 wine)
endif()
if(LORIVEX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LORIVEX_WINE64})
endif()
