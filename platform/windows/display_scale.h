// How large the window is drawn on a display: the process's DPI awareness, the DPI that a window
// or the system is drawn at, and the window's places and sizes, which are given for 96 DPI (100 %
// display scaling), scaled to another DPI. The functions that only newer Windows has are looked up
// when they are needed, so the program still starts on Windows 7.
#pragma once

#include <windows.h>

namespace lumaclip {

inline constexpr UINT kDefaultDpi = 96;

// Per-monitor aware (version 2) where Windows offers it, else system-aware. The manifest asks for
// the same; this covers a start without it and does nothing once the awareness is set.
void EnableDpiAwareness();

// The DPI of the system (the primary display at sign-in) and the DPI a window is drawn at.
UINT SystemDpi();
UINT WindowDpi(HWND window);

// A 96-DPI length in pixels at `dpi`, rounded to the nearest pixel.
int ScaledForDpi(int pixels, UINT dpi);

// GetSystemMetrics at `dpi`; on a Windows without per-monitor metrics, at the system DPI.
int SystemMetricForDpi(int index, UINT dpi);

// The default GUI font at `dpi`: the stock object itself at the system DPI, else a new font of
// the same face that the caller deletes (IsStockFont tells which).
HFONT DefaultGuiFontForDpi(UINT dpi);
bool IsStockFont(HFONT font);

}  // namespace lumaclip
