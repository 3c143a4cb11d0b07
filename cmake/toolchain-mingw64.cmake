# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so
# that std::thread and std::mutex work). Use with
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MELVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MELVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MELVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MELVO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MELVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and the threads library go into every executable, so that
# they run without DLLs beside them. GCC 12's <typeinfo> defines
# type_info::operator== inline under C++23 while the static libstdc++ also
# defines it (GCC PR 110572); both are the same comparison.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

# Tests run under Wine; scripts/test-windows prepares its prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
