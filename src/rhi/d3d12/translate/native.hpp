#pragma once
// Direct3D 12's declarations: the system's on Windows, the same headers over
// their stand-ins for Windows' base types elsewhere (so the translation of
// our records can be built and tested on any system).

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h: the package's d3d12.h needs its types.
#include <d3d12.h>
#else
#include <winadapter.h>
// After the stand-ins: d3d12.h needs their types.
#include <d3d12.h>
#endif
