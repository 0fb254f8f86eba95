# Cross-build for 32-bit Windows console programs with the i686 mingw-w64
# compiler. Everything is linked statically, so the programs import only the
# system's own DLLs (KERNEL32, USER32, msvcrt and, for tarsle, dsound).
# Build-time helpers that must run on this machine come from a host build:
# pass -DTRS_HOST_BUILD=<its folder>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TRS_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TRS_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TRS_MINGW_PREFIX}-g++)
set(CMAKE_ASM_COMPILER ${TRS_MINGW_PREFIX}-gcc)
set(CMAKE_RC_COMPILER ${TRS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Code built without exceptions needs no unwind tables either (what uses
# exceptions, as the converter does, keeps them).
set(CMAKE_CXX_FLAGS_INIT "-fno-asynchronous-unwind-tables")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release programs carry no symbols: they halve in size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

