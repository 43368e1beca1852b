# Cross build for 64-bit Windows with Debian's mingw-w64 compiler. The "-posix" variant
# carries the thread support that std::thread and std::mutex need.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RUVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RUVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RUVA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RUVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the compiler's own libraries, so they run without any DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests registered with CTest run under Wine.
find_program(RUVA_WINE NAMES wine64 wine)
if(RUVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RUVA_WINE})
endif()
