// The yardstick for the Windows window's start-up: a bare Win32 window with
// the same eighteen system controls at the same places, in the same fonts,
// and nothing else (no icon, no version information, no accessibility
// names, no regional settings, no keyboard handling beyond the default). It
// has the window's manifest, so its controls are the same common controls 6.
#include <windows.h>

#include <string>
#include <string_view>

#include "form/form.h"

namespace {

// The first call only measures and the second converts. The length is passed explicitly, so no
// terminating zero is counted: the button's text, 18 bytes of UTF-8, gives 9 wide characters. An
// empty text, as the fields have, gives n = 0 and an empty string.
std::wstring Widen(std::string_view utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// Closing the window destroys it, and the quit message posted here is what ends the loop in
// wWinMain; without it the process would keep running with no window.
LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The minus sign makes Windows take the number as the em height, which is what character_height
// holds; a positive 11 would be matched against the whole cell and give smaller letters.
HFONT Font(const form::Font& font) {
  return CreateFontW(-font.character_height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hbrBackground = CreateSolidBrush(
      RGB(form::kWindow.background.red, form::kWindow.background.green, form::kWindow.background.blue));
  window_class.lpszClassName = L"BaselineWindow";
  RegisterClassExW(&window_class);
  // Grows the 270 by 345 client area to the outer frame. Left and top turn negative, hence the
  // subtractions below; the style must match the one given to CreateWindowExW.
  RECT frame{0, 0, form::kWindow.client_size.width, form::kWindow.client_size.height};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const HWND hwnd = CreateWindowExW(0, L"BaselineWindow", Widen(form::kWindow.title).c_str(), WS_OVERLAPPEDWINDOW,
                                    form::kWindow.designed_position.x, form::kWindow.designed_position.y,
                                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                    nullptr);
  // Indexed by FontRole below, so the order must follow its enumerators: window, heading, answer.
  const HFONT fonts[3] = {Font(form::kWindowFont), Font(form::kHeadingFont), Font(form::kAnswerFont)};
  for (const form::Control& control : form::kControls) {
    const wchar_t* kind = control.kind == form::Kind::kField    ? L"EDIT"
                          : control.kind == form::Kind::kButton ? L"BUTTON"
                                                                : L"STATIC";
    const HWND child = CreateWindowExW(control.kind == form::Kind::kField ? WS_EX_CLIENTEDGE : 0, kind,
                                       Widen(control.text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                       control.rect.left, control.rect.top, control.rect.width, control.rect.height,
                                       hwnd, nullptr, instance, nullptr);
    // A system control does not own the font it is given, so the fonts must outlive the controls.
    // No redraw is asked for, as the parent is still hidden.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[static_cast<int>(control.font)]), FALSE);
  }
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG message;
  // Zero means the quit message and -1 an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
