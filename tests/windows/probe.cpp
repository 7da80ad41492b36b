// Test helper: reads the running window's state from another process under
// the same wineserver, as assistive tools do, and prints it as lines the
// test scripts match. It never changes the window.
//
//   probe dump      the main window and its controls, the focus, the
//                   focused field's selection, and the data-error box if open
//   probe layout    the description's rectangle of each control, to compare
//   probe locale    the user locale's decimal symbol as this process reads it
//   probe names     each control's name as assistive technology reads it
//                   (AccessibleObjectFromWindow, accName): "name INDEX NAME"
//   probe clip TEXT puts TEXT (\n for a line end) on the clipboard
//   probe notify settings | taskbar
//                   sends the window WM_SETTINGCHANGE or "TaskbarCreated"
//   probe dpi DPI CLIENT_WIDTH CLIENT_HEIGHT LEFT TOP
//                   sends the window WM_DPICHANGED for DPI, suggesting the
//                   frame of that client area with its corner at LEFT, TOP
//
// dump prints, in UTF-8, one item a line:
//   window LEFT TOP WIDTH HEIGHT CLIENT_WIDTH CLIENT_HEIGHT STYLE
//   control INDEX CLASS LEFT TOP WIDTH HEIGHT TEXT      (client coordinates;
//                                                       line ends as \r \n)
//   focus INDEX | focus box-button | focus none
//   selection START END
//   box CAPTION | text TEXT | button TEXT | icon
// Exit status 3 when the main window is not there.

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "form/form.h"
#include "platform/windows/regional_settings.h"
#include "platform/windows/wide_text.h"

namespace {

using platform::Narrow;
using platform::Widen;

// WM_GETTEXT works across processes; GetWindowText would not ask the
// control of another process for its text.
std::string TextOf(HWND hwnd) {
  const auto length = static_cast<std::size_t>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto got = static_cast<std::size_t>(
      SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
  text.resize(got);
  std::string out;
  for (const char c : Narrow(text)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return Narrow(name);
}

void Print(const std::string& line) {
  const std::string with_end = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), with_end.data(), static_cast<DWORD>(with_end.size()), &written,
            nullptr);
}

struct BoxSearch {
  HWND owner;
  HWND box;
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<BoxSearch*>(lparam);
  if (IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == search->owner && ClassOf(hwnd) == "#32770") {
    search->box = hwnd;
    return FALSE;
  }
  return TRUE;
}

int Dump() {
  const HWND main = FindWindowW(L"SystemSolverForm", Widen(form::kWindow.title).c_str());
  if (main == nullptr || !IsWindowVisible(main)) return 3;
  RECT outer{};
  GetWindowRect(main, &outer);
  RECT client{};
  GetClientRect(main, &client);
  char line[512];
  std::snprintf(line, sizeof line, "window %ld %ld %ld %ld %ld %ld %08lx", outer.left, outer.top,
                outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom,
                static_cast<unsigned long>(GetWindowLongW(main, GWL_STYLE)));
  Print(line);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  std::snprintf(line, sizeof line, "client %ld %ld", origin.x, origin.y);
  Print(line);

  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread);

  HWND focused_field = nullptr;
  std::string focus = "focus none";
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const HWND control = GetDlgItem(main, 100 + static_cast<int>(i));
    if (control == nullptr) continue;
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    std::snprintf(line, sizeof line, "control %zu %s %ld %ld %ld %ld ", i, ClassOf(control).c_str(), r.left, r.top,
                  r.right - r.left, r.bottom - r.top);
    Print(line + TextOf(control));
    if (control == thread.hwndFocus) {
      focus = "focus " + std::to_string(i);
      if (form::kControls[i].kind == form::Kind::kField) focused_field = control;
    }
  }

  BoxSearch search{main, nullptr};
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
  if (search.box != nullptr) {
    Print("box " + TextOf(search.box));
    for (HWND child = GetWindow(search.box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::string kind = ClassOf(child);
      const LONG style = GetWindowLongW(child, GWL_STYLE);
      if (!(style & WS_VISIBLE)) continue;
      if (kind == "Button") {
        Print("button " + TextOf(child));
        if (child == thread.hwndFocus) focus = "focus box-button";
      } else if (kind == "Static") {
        if ((style & SS_TYPEMASK) == SS_ICON) {
          if (SendMessageW(child, STM_GETICON, 0, 0) != 0) Print("icon");
        } else {
          const std::string text = TextOf(child);
          if (!text.empty()) Print("text " + text);
        }
      }
    }
  }
  Print(focus);
  if (focused_field != nullptr) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(focused_field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::snprintf(line, sizeof line, "selection %lu %lu", static_cast<unsigned long>(start),
                  static_cast<unsigned long>(end));
    Print(line);
  }
  return 0;
}

int Layout() {
  char line[256];
  std::snprintf(line, sizeof line, "window %d %d %d %d", form::kWindow.designed_position.x,
                form::kWindow.designed_position.y, form::kWindow.client_size.width,
                form::kWindow.client_size.height);
  Print(line);
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const form::Control& c = form::kControls[i];
    const char* sizing = c.sizing == form::Sizing::kFixed ? "fixed" : c.sizing == form::Sizing::kHeightOnly ? "height" : "both";
    std::snprintf(line, sizeof line, "control %zu %d %d %d %d %s", i, c.rect.left, c.rect.top, c.rect.width,
                  c.rect.height, sizing);
    Print(line);
  }
  std::snprintf(line, sizeof line, "fields %d", form::layout::kFieldHeight);
  Print(line);
  std::snprintf(line, sizeof line, "background %02x%02x%02x", form::kWindow.background.red,
                form::kWindow.background.green, form::kWindow.background.blue);
  Print(line);
  return 0;
}

int Locale() {
  const char32_t separator = platform::windows::ReadUserNumberSettings().decimal_separator;
  std::wstring wide;
  if (separator < 0x10000) {
    wide = static_cast<wchar_t>(separator);
  }
  Print("separator " + Narrow(wide));
  return 0;
}

int Names() {
  const HWND main = FindWindowW(L"SystemSolverForm", Widen(form::kWindow.title).c_str());
  if (main == nullptr) return 3;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const HWND control = GetDlgItem(main, 100 + static_cast<int>(i));
    IAccessible* accessible = nullptr;
    if (control == nullptr || FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                                                IID_IAccessible,
                                                                reinterpret_cast<void**>(&accessible)))) {
      Print("name " + std::to_string(i) + " (no accessible object)");
      continue;
    }
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = accessible->get_accName(self, &name);
    Print("name " + std::to_string(i) + " " + (SUCCEEDED(got) && name != nullptr ? Narrow(name) : "(none)"));
    if (name != nullptr) SysFreeString(name);
    accessible->Release();
  }
  CoUninitialize();
  return 0;
}

int Clip(std::wstring text) {
  for (std::size_t at; (at = text.find(L"\\n")) != std::wstring::npos;) text.replace(at, 2, L"\r\n");
  if (!OpenClipboard(nullptr)) return 1;
  EmptyClipboard();
  const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  auto* locked = static_cast<wchar_t*>(GlobalLock(data));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, locked);
  GlobalUnlock(data);
  const bool set = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
  CloseClipboard();
  return set ? 0 : 1;
}

int Notify(const std::wstring& which) {
  const HWND main = FindWindowW(L"SystemSolverForm", Widen(form::kWindow.title).c_str());
  if (main == nullptr) return 3;
  DWORD_PTR result = 0;
  if (which == L"taskbar") {
    SendMessageTimeoutW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
  } else {
    SendMessageTimeoutW(main, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG, 10000,
                        &result);
  }
  return 0;
}

// The suggested rectangle travels by pointer, which is not carried across
// processes for this message: it is written into the window's process.
int Dpi(int dpi, int client_width, int client_height, int left, int top) {
  const HWND main = FindWindowW(L"SystemSolverForm", Widen(form::kWindow.title).c_str());
  if (main == nullptr) return 3;
  RECT frame{0, 0, client_width, client_height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(main, GWL_EXSTYLE)));
  const RECT suggested{left, top, left + frame.right - frame.left, top + frame.bottom - frame.top};
  DWORD id = 0;
  GetWindowThreadProcessId(main, &id);
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id);
  if (process == nullptr) return 1;
  void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  int status = 1;
  if (remote != nullptr && WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, 10000, &result) != 0) {
      status = 0;
    }
  }
  if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"dump") return Dump();
  if (command == L"layout") return Layout();
  if (command == L"locale") return Locale();
  if (command == L"names") return Names();
  if (command == L"clip" && argc > 2) return Clip(argv[2]);
  if (command == L"notify" && argc > 2) return Notify(argv[2]);
  if (command == L"dpi" && argc > 6) {
    return Dpi(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]));
  }
  Print("usage: probe dump | layout | locale | names | clip TEXT | notify WHAT | dpi DPI W H LEFT TOP");
  return 2;
}
