// The DPI functions of Windows 8.1 and 10 are taken from user32.dll and shcore.dll by name; where
// one is missing the system-wide DPI stands in, which is the only DPI such a system draws at.
#include "platform/windows/display_scale.h"

namespace lumaclip {
namespace {

// Per-monitor awareness version 2 (Windows 10 1703 and later) and its process-wide switch.
const auto kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);
// shcore.dll's switch of Windows 8.1; 1 is PROCESS_SYSTEM_DPI_AWARE.
constexpr int kProcessSystemDpiAware = 1;
using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

template <typename Function>
Function User32Function(const char* name) {
  // user32.dll is always loaded: the program imports it.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

bool SetSystemAwareThroughShcore() {
  // Only Windows 8.1 and later have shcore.dll, and they all know the restricted search flag.
  const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shcore == nullptr) return false;
  const auto setAwareness = reinterpret_cast<SetProcessDpiAwarenessFunction>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
  const bool set = setAwareness != nullptr && SUCCEEDED(setAwareness(kProcessSystemDpiAware));
  FreeLibrary(shcore);
  return set;
}

}  // namespace

void EnableDpiAwareness() {
  const auto setContext =
      User32Function<SetProcessDpiAwarenessContextFunction>("SetProcessDpiAwarenessContext");
  if (setContext != nullptr && setContext(kPerMonitorAwareV2)) return;
  // Refused, also when the manifest has already set the awareness: then the calls below are
  // refused as well and change nothing.
  if (setContext != nullptr && GetLastError() == ERROR_ACCESS_DENIED) return;
  if (SetSystemAwareThroughShcore()) return;
  SetProcessDPIAware();
}

UINT SystemDpi() {
  static const auto forSystem = User32Function<GetDpiForSystemFunction>("GetDpiForSystem");
  if (forSystem != nullptr) return forSystem();
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT WindowDpi(HWND window) {
  static const auto forWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  const UINT dpi = forWindow != nullptr ? forWindow(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

int ScaledForDpi(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const auto forDpi =
      User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
  return forDpi != nullptr ? forDpi(index, dpi) : GetSystemMetrics(index);
}

HFONT DefaultGuiFontForDpi(UINT dpi) {
  const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const UINT systemDpi = SystemDpi();
  LOGFONTW font{};
  if (dpi == systemDpi || GetObjectW(stock, sizeof font, &font) != sizeof font) return stock;
  // The stock font is made for the system DPI.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi));
  const HFONT scaled = CreateFontIndirectW(&font);
  return scaled != nullptr ? scaled : stock;
}

bool IsStockFont(HFONT font) {
  return font == static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace lumaclip
