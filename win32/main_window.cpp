// The window on Win32: the shared form description mapped onto the system's
// own STATIC, EDIT and BUTTON controls, the shared click flow behind the
// button, and MessageBoxW for the data error.
//
// The main window is a plain top-level window, not a dialog, so that its
// frame, placement and background are exactly the description's; the
// message loop hands keys to IsDialogMessageW for the Tab cycle, and this
// code answers the requests a dialog would answer itself (WM_NEXTDLGCTL).

#include <windows.h>
#include <commctrl.h>
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "form/click.h"
#include "form/form.h"
#include "platform/windows/regional_settings.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/x87_control_word.h"
#include "win32/resources.h"

namespace {

constexpr wchar_t kWindowClass[] = L"SystemSolverForm";
// Control identifiers: kFirstControlId + the control's index in the
// description. None is IDOK or IDCANCEL, which IsDialogMessageW sends for
// Enter and Escape and which this window ignores.
constexpr int kFirstControlId = 100;
// Posted to itself once the window is shown.
constexpr UINT kNameControlsMessage = WM_APP + 1;

using platform::Narrow;
using platform::Widen;

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A label's lines end at CR, LF or CR LF; the STATIC control breaks lines at
// CR LF, so each line end becomes one.
std::wstring LabelText(std::string_view utf8) {
  std::wstring text;
  const std::vector<std::string_view> lines = form::Lines(utf8);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += L"\r\n";
    text += Widen(lines[i]);
  }
  return text;
}

COLORREF ColourOf(form::Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

class MainWindow {
 public:
  bool Create(HINSTANCE instance, int show);
  // The message loop's share of the keyboard: true when the message was
  // handled here and must not be dispatched.
  bool PreTranslate(MSG& message);
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK FieldProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  void ChooseScale(int dpi);
  void MakeFonts();
  void PlaceControls();
  void ChangeDpi(int dpi, const RECT& suggested);
  int Scaled(int pixels) const { return scale_num_ == scale_den_ ? pixels : MulDiv(pixels, scale_num_, scale_den_); }
  HFONT MakeFont(const form::Font& font, int character_height) const;
  void CreateControls(HINSTANCE instance);
  int CellHeight(form::FontRole role);
  void NameForAssistiveTechnology();
  void SizeLabel(std::size_t index);
  void MoveFocus(bool backwards);
  void FocusControl(std::size_t index, bool by_keyboard);
  std::size_t IndexOf(HWND control) const;
  void Click();
  void ReloadSettings() { settings_ = platform::windows::ReadUserNumberSettings(); }

  HWND hwnd_ = nullptr;
  std::array<HWND, form::kControlCount> controls_{};
  HFONT fonts_[3] = {};
  int cell_heights_[3] = {};
  std::array<HBRUSH, form::kControlCount> label_brushes_{};
  HBRUSH background_ = nullptr;
  int scale_num_ = 1;
  int scale_den_ = 1;
  int window_character_height_ = form::kWindowFont.character_height;
  solver::RegionalNumberSettings settings_;
  UINT taskbar_created_ = 0;
  HWND focus_before_deactivation_ = nullptr;
  IAccPropServices* accessibility_ = nullptr;
  bool com_ = false;
  void(WINAPI* uninitialize_)() = nullptr;
  WNDPROC edit_procedure_ = nullptr;
};

MainWindow* g_window = nullptr;

HFONT MainWindow::MakeFont(const form::Font& font, int character_height) const {
  // A negative height asks for the character height (the em without the
  // internal leading), as the layout gives it.
  return CreateFontW(-character_height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Widen(form::kWindow.face).c_str());
}

// The layout was made at 96 dpi for a window font whose text "0" is as high
// as its cell at that density. At another density the window font's
// character height follows the density; if the text height measured then
// is not the layout's, every measure is scaled by the ratio.
void MainWindow::ChooseScale(int dpi) {
  scale_num_ = 1;
  scale_den_ = 1;
  const HDC screen = GetDC(nullptr);
  window_character_height_ = MulDiv(form::kWindowFont.character_height, dpi, 96);
  const HFONT font = MakeFont(form::kWindowFont, window_character_height_);
  const HGDIOBJ previous = SelectObject(screen, font);
  SIZE zero{};
  GetTextExtentPoint32W(screen, L"0", 1, &zero);
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  if (zero.cy > 0 && zero.cy != form::kWindowFont.cell_height) {
    scale_num_ = zero.cy;
    scale_den_ = form::kWindowFont.cell_height;
  }
}

// The three fonts for the current scale. The ones they replace are deleted
// by the caller once no control uses them any more.
void MainWindow::MakeFonts() {
  fonts_[static_cast<int>(form::FontRole::kWindow)] = MakeFont(form::kWindowFont, window_character_height_);
  fonts_[static_cast<int>(form::FontRole::kHeading)] =
      MakeFont(form::kHeadingFont, Scaled(form::kHeadingFont.character_height));
  fonts_[static_cast<int>(form::FontRole::kAnswer)] =
      MakeFont(form::kAnswerFont, Scaled(form::kAnswerFont.character_height));
  for (int& height : cell_heights_) height = 0;
}

bool MainWindow::Create(HINSTANCE instance, int show) {
  ReloadSettings();
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ChooseScale(dpi);
  }
  MakeFonts();
  background_ = CreateSolidBrush(ColourOf(form::kWindow.background));

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = background_;
  window_class.lpszClassName = kWindowClass;
  if (RegisterClassExW(&window_class) == 0) return false;

  const DWORD style = (form::kWindow.sizeable ? WS_OVERLAPPEDWINDOW
                                               : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) |
                      WS_CLIPCHILDREN;
  RECT frame{0, 0, Scaled(form::kWindow.client_size.width), Scaled(form::kWindow.client_size.height)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The designed position is the frame's outer corner, never scaled.
  hwnd_ = CreateWindowExW(0, kWindowClass, Widen(form::kWindow.title).c_str(), style,
                          form::kWindow.designed_position.x, form::kWindow.designed_position.y,
                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (hwnd_ == nullptr) return false;
  CreateControls(instance);
  ShowWindow(hwnd_, show);
  UpdateWindow(hwnd_);
  FocusControl(form::kTabOrder[0], true);
  // Loading COM and the accessibility server takes longer than everything
  // else the start does; the names are set from the message loop, once the
  // window is on the screen, before any input is handled.
  PostMessageW(hwnd_, kNameControlsMessage, 0, 0);
  return true;
}

// The character cell's height of a font of the layout, measured once.
int MainWindow::CellHeight(form::FontRole role) {
  int& height = cell_heights_[static_cast<int>(role)];
  if (height == 0) {
    const HDC dc = GetDC(hwnd_);
    const HGDIOBJ previous = SelectObject(dc, fonts_[static_cast<int>(role)]);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(hwnd_, dc);
    height = metrics.tmHeight;
  }
  return height;
}

void MainWindow::CreateControls(HINSTANCE instance) {
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const form::Control& control = form::kControls[i];
    const wchar_t* window_class = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD extended = 0;
    switch (control.kind) {
      case form::Kind::kLabel:
        style |= SS_NOPREFIX | (control.word_wrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        break;
      case form::Kind::kField:
        window_class = L"EDIT";
        style |= ES_LEFT | ES_AUTOHSCROLL;
        extended = WS_EX_CLIENTEDGE;
        break;
      case form::Kind::kButton:
        window_class = L"BUTTON";
        style |= BS_PUSHBUTTON;
        break;
    }
    if (control.tab_position) style |= WS_TABSTOP;
    // Placed and given its font by PlaceControls.
    const HWND hwnd = CreateWindowExW(
        extended, window_class, LabelText(control.text).c_str(), style, 0, 0, 0, 0, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i))), instance, nullptr);
    controls_[i] = hwnd;
    if (control.kind == form::Kind::kField) {
      edit_procedure_ = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProcedure)));
    }
    if (control.kind == form::Kind::kLabel) {
      label_brushes_[i] = control.background ? CreateSolidBrush(ColourOf(*control.background)) : nullptr;
    }
  }
  PlaceControls();
  // Labels lie beneath every other control: where a field covers a label,
  // the field is what shows.
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    if (form::kControls[i].kind == form::Kind::kLabel) {
      SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

// Every control at the description's rectangle at the current scale, in
// its font: at creation and again whenever the density changes. Only the
// rectangles and fonts change; texts, selections and the focus stay.
void MainWindow::PlaceControls() {
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const form::Control& control = form::kControls[i];
    const HWND hwnd = controls_[i];
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[static_cast<int>(control.font)]), FALSE);
    // A new font gives an edit control its font's margins again.
    if (control.kind == form::Kind::kField) SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // A field's height follows its font; it has no inner margins.
    const int height = control.kind == form::Kind::kField ? CellHeight(control.font) + form::kFieldHeightOverCell
                                                          : Scaled(control.rect.height);
    SetWindowPos(hwnd, nullptr, Scaled(control.rect.left), Scaled(control.rect.top), Scaled(control.rect.width),
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (control.kind == form::Kind::kLabel) SizeLabel(i);
  }
}

// The window moved to a screen of another density (or that screen's
// density changed): the fonts and the layout are made again for it by the
// rule used at creation, and the window takes the rectangle the system
// suggests, which keeps it on that screen.
void MainWindow::ChangeDpi(int dpi, const RECT& suggested) {
  HFONT previous[3];
  std::copy(std::begin(fonts_), std::end(fonts_), std::begin(previous));
  ChooseScale(dpi);
  MakeFonts();
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  PlaceControls();
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  for (const HFONT font : previous) DeleteObject(font);
}

// The system's accessibility interface names each field after its
// coefficient and describes the answer and the button, as the description
// asks; labels that only make sense beside the fields are left out.
void MainWindow::NameForAssistiveTechnology() {
  // COM is loaded here, not at start-up: the program needs it for nothing
  // else, and its DLLs take longer to load than the rest of the start.
  const HMODULE ole32 = LoadLibraryW(L"ole32.dll");
  if (ole32 == nullptr) return;
  using Initialize = HRESULT(WINAPI*)(void*, DWORD);
  using Create = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
  // A pointer to a function taking nothing converts to any other: the
  // exports have the types the headers declare.
  const auto lookup = [ole32](const char* name) {
    return reinterpret_cast<void (*)()>(GetProcAddress(ole32, name));
  };
  const auto initialize = reinterpret_cast<Initialize>(lookup("CoInitializeEx"));
  const auto create = reinterpret_cast<Create>(lookup("CoCreateInstance"));
  uninitialize_ = reinterpret_cast<void(WINAPI*)()>(lookup("CoUninitialize"));
  if (initialize == nullptr || create == nullptr || uninitialize_ == nullptr) return;
  com_ = SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));
  if (FAILED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                    reinterpret_cast<void**>(&accessibility_)))) {
    accessibility_ = nullptr;
    return;
  }
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const form::Control& control = form::kControls[i];
    if (!control.accessible_name.empty()) {
      accessibility_->SetHwndPropStr(controls_[i], static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                     Widen(control.accessible_name).c_str());
    }
    if (!control.accessible_description.empty()) {
      accessibility_->SetHwndPropStr(controls_[i], static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                     PROPID_ACC_DESCRIPTION, Widen(control.accessible_description).c_str());
    }
    if (control.hidden_from_assistive_technology) {
      VARIANT state;
      state.vt = VT_I4;
      state.lVal = STATE_SYSTEM_INVISIBLE;
      accessibility_->SetHwndProp(controls_[i], static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_STATE,
                                  state);
    }
  }
}

// A label that sizes itself lays its text out in its font: within its
// width when it wraps, and then takes the widest line's width too unless
// only its height follows the text. An empty label measures as one blank.
void MainWindow::SizeLabel(std::size_t index) {
  const form::Control& control = form::kControls[index];
  if (control.sizing == form::Sizing::kFixed) return;
  const HWND hwnd = controls_[index];
  std::wstring text = WindowText(hwnd);
  if (text.empty()) text = L" ";
  RECT current{};
  GetWindowRect(hwnd, &current);
  const int current_width = current.right - current.left;
  const HDC dc = GetDC(hwnd);
  const HGDIOBJ previous = SelectObject(dc, fonts_[static_cast<int>(control.font)]);
  // Wrapping breaks only at blanks; a line without one keeps its width
  // (Wine's DrawText would break it anywhere), so a label that takes its
  // width from its text measures its lines unbroken first.
  RECT lines{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lines, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  int width = current_width;
  if (control.sizing == form::Sizing::kWidthAndHeight && (!control.word_wrap || lines.right > current_width)) {
    width = lines.right;
  }
  RECT measured{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (control.word_wrap ? DT_WORDBREAK : 0));
  SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  SetWindowPos(hwnd, nullptr, 0, 0, width, measured.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

std::size_t MainWindow::IndexOf(HWND control) const {
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    if (controls_[i] == control) return i;
  }
  return form::kControlCount;
}

// Entering a field from the keyboard selects its whole text, so that
// typing replaces it; a click places the caret and is left to the field.
void MainWindow::FocusControl(std::size_t index, bool by_keyboard) {
  SetFocus(controls_[index]);
  if (by_keyboard && form::kControls[index].kind == form::Kind::kField) {
    SendMessageW(controls_[index], EM_SETSEL, 0, -1);
  }
}

void MainWindow::MoveFocus(bool backwards) {
  const std::size_t current = IndexOf(GetFocus());
  std::size_t position = 0;
  for (std::size_t p = 0; p < form::kTabOrder.size(); ++p) {
    if (form::kTabOrder[p] == current) position = p;
  }
  const std::size_t count = form::kTabOrder.size();
  position = backwards ? (position + count - 1) % count : (position + 1) % count;
  FocusControl(form::kTabOrder[position], true);
}

void MainWindow::Click() {
  solver::CoefficientTexts texts;
  std::array<std::string, solver::kCoefficientCount> storage;
  for (std::size_t i = 0; i < solver::kCoefficientCount; ++i) {
    storage[i] = Narrow(WindowText(controls_[form::kFieldIndices[i]]));
    texts[i] = storage[i];
  }
  const form::ClickOutcome outcome = form::Click(texts, settings_);
  if (const auto* answer = std::get_if<form::ShowAnswer>(&outcome)) {
    const HWND label = controls_[form::kAnswerIndex];
    const std::wstring text = LabelText(answer->text);
    if (WindowText(label) != text) {
      SetWindowTextW(label, text.c_str());
      SizeLabel(form::kAnswerIndex);
    }
    return;
  }
  const form::Box& box = *std::get<form::ShowDataError>(outcome).box;
  // MB_OK alone: one button, no icon, no sound of a warning.
  MessageBoxW(hwnd_, Widen(box.text).c_str(), Widen(box.caption).c_str(), MB_OK);
  FocusControl(form::kButtonIndex, false);
}

bool MainWindow::PreTranslate(MSG& message) {
  if (message.message == WM_KEYDOWN && (message.hwnd == hwnd_ || IsChild(hwnd_, message.hwnd))) {
    const HWND focus = GetFocus();
    const bool on_button = focus == controls_[form::kButtonIndex];
    switch (message.wParam) {
      case VK_RETURN:
        // The button is never the default button: Enter presses it only
        // while it has the focus, and does nothing in a field.
        if (on_button) Click();
        return true;
      case VK_ESCAPE:
        return true;
      case VK_TAB:
        // With Ctrl or Alt held, Tab does not move the focus.
        if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) return true;
        break;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (!on_button) return false;  // the field moves its caret
        MoveFocus(message.wParam == VK_LEFT || message.wParam == VK_UP);
        return true;
      default:
        break;
    }
  }
  return IsDialogMessageW(hwnd_, &message) != FALSE;
}

LRESULT CALLBACK MainWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_window != nullptr && (g_window->hwnd_ == hwnd || g_window->hwnd_ == nullptr)) {
    if (g_window->hwnd_ == nullptr) g_window->hwnd_ = hwnd;
    return g_window->Handle(message, wparam, lparam);
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A paste into a field keeps the first line of what is pasted: a field
// holds one line, and the lines after it would otherwise be lost unseen.
LRESULT CALLBACK MainWindow::FieldProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PASTE) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hwnd)) return 0;
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
        text = locked;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    text.resize(std::min(text.find_first_of(L"\r\n"), text.size()));
    SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  return CallWindowProcW(g_window->edit_procedure_, hwnd, message, wparam, lparam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    ReloadSettings();
    return 0;
  }
  switch (message) {
    case kNameControlsMessage:
      NameForAssistiveTechnology();
      return 0;
    case WM_SETTINGCHANGE:
      ReloadSettings();
      break;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && reinterpret_cast<HWND>(lparam) == controls_[form::kButtonIndex] &&
          lparam != 0) {
        Click();
        return 0;
      }
      break;
    case WM_DPICHANGED:
      // The vertical density is the one the layout's rule measures by.
      ChangeDpi(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_NEXTDLGCTL:
      // IsDialogMessageW's Tab and Shift+Tab.
      if (lparam == 0) MoveFocus(wparam != 0);
      return 0;
    case WM_CTLCOLORSTATIC: {
      const std::size_t index = IndexOf(reinterpret_cast<HWND>(lparam));
      if (index == form::kControlCount) break;
      const form::Control& control = form::kControls[index];
      const HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, control.text_colour ? ColourOf(*control.text_colour) : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, ColourOf(control.background.value_or(form::kWindow.background)));
      return reinterpret_cast<LRESULT>(label_brushes_[index] != nullptr ? label_brushes_[index] : background_);
    }
    case WM_ACTIVATE:
      // A plain window would put the focus on itself when activated again;
      // the control that had it gets it back, its selection untouched.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus)) focus_before_deactivation_ = focus;
        return 0;
      }
      if (focus_before_deactivation_ != nullptr) {
        SetFocus(focus_before_deactivation_);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (accessibility_ != nullptr) {
        for (const HWND control : controls_) {
          const MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_STATE};
          accessibility_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 3);
        }
        accessibility_->Release();
        accessibility_ = nullptr;
      }
      if (com_) uninitialize_();
      com_ = false;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // The arithmetic needs the x87 unit at 64-bit precision; the solver's own
  // scope sets it around each solve, and a start from a host that left
  // another word behind is put right here once for the whole program.
  platform::windows::EnsureExtendedPrecision();
  INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);

  static MainWindow window;
  g_window = &window;
  if (!window.Create(instance, show)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
