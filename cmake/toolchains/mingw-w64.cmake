# Cross-compiles the Windows build with mingw-w64 (the posix thread model:
# the default one has no std::mutex). The Direct3D 12 headers come from the
# directx-headers-dev package: its `directx` and `dxguids` folders come first
# as system folders, so <d3d12.h> is the package's (mingw's own conflicts),
# and <dxguids.h> is included last by the sources that need the GUIDs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CXX_FLAGS_INIT "-std=c++20 -Werror")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_path(VARNEL_DIRECTX_INCLUDE d3d12.h PATHS /usr/include/directx NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
find_path(VARNEL_DXGUIDS_INCLUDE dxguids.h PATHS /usr/include/dxguids NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT VARNEL_DIRECTX_INCLUDE OR NOT VARNEL_DXGUIDS_INCLUDE)
  message(FATAL_ERROR "the Windows build needs the directx-headers-dev package (tools/packages.txt)")
endif()
