// What Windows' own accessibility (MSAA, on which UI Automation builds for standard controls) tells
// a screen reader about MainWindow. A standard edit box has no text of its own to be named by: it
// takes the name of the static text before it in the window's z-order, so each label must be
// created just before its box. The button is named by its text and the window by its caption.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <span>
#include <string>

#include "app/main_window.h"
#include "platform/windows/win32_window_toolkit.h"

namespace lumaclip {
namespace {

constexpr WindowTemplate kTemplates[] = {kMainWindow};
constexpr ClickBinding kBindings[] = {{kButton1Number, [] {}}};

// The Unicode texts a screen reader speaks; the program holds them in code page 936.
constexpr wchar_t kLabel1Text[] = L"视频地址：";
constexpr wchar_t kButtonText[] = L"解析";
constexpr wchar_t kLabel2Text[] = L"解析地址：";

struct Accessible {
  IAccessible* object = nullptr;
  HRESULT made;
  Accessible(HWND window, LONG objectId)
      // __uuidof, not IID_IAccessible: the import library's symbol of that name is a thunk.
      : made(AccessibleObjectFromWindow(window, static_cast<DWORD>(objectId), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object))) {}
  ~Accessible() {
    if (object != nullptr) object->Release();
  }
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;

  static VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
  }
  // A string property; "(none)" when the object reports none.
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const {
    BSTR text = nullptr;
    const HRESULT result = (object->*get)(Self(), &text);
    std::wstring value = result == S_OK && text != nullptr ? std::wstring(text) : L"(none)";
    SysFreeString(text);
    return value;
  }
  std::wstring Name() const { return Text(&IAccessible::get_accName); }
  std::wstring Value() const { return Text(&IAccessible::get_accValue); }
  std::wstring Shortcut() const { return Text(&IAccessible::get_accKeyboardShortcut); }
  LONG Role() const {
    VARIANT role;
    VariantInit(&role);
    object->get_accRole(Self(), &role);
    return role.vt == VT_I4 ? role.lVal : -1;
  }
  LONG State() const {
    VARIANT state;
    VariantInit(&state);
    object->get_accState(Self(), &state);
    return state.vt == VT_I4 ? state.lVal : 0;
  }
};

std::string Narrow(const std::wstring& text) {
  std::string bytes(
      static_cast<std::size_t>(WideCharToMultiByte(
          CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                      static_cast<int>(bytes.size()), nullptr, nullptr);
  return bytes;
}

class AccessibleNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const WindowToolkit& toolkit = Win32WindowToolkit();
    toolkit.startUp(std::span<const WindowTemplate>(kTemplates));
    ASSERT_EQ(toolkit.loadWindow(kMainWindowNumber, std::span<const ClickBinding>(kBindings)),
              LoadWindowResult::kLoaded);
    window_ = LoadedWindowHandle();
    Pump();
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    Pump();
    CoUninitialize();
  }

  // The waiting messages, through the toolkit's filter as the message loop runs them.
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (PreTranslateWindowMessage(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  HWND window_ = nullptr;
};

TEST_F(AccessibleNamesTest, EditBoxesAreNamedByTheirLabelsTheButtonByItsText) {
  struct Case {
    uint32_t control;
    const wchar_t* name;
    bool editBox;
  };
  const Case cases[] = {
      {kLabel1Number, kLabel1Text, false},  {kEditBox1Number, kLabel1Text, true},
      {kButton1Number, kButtonText, false}, {kLabel2Number, kLabel2Text, false},
      {kEditBox2Number, kLabel2Text, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const Accessible control(ControlHandle(c.control), OBJID_CLIENT);
    ASSERT_NE(control.object, nullptr) << std::hex << control.made;
    EXPECT_EQ(Narrow(control.Name()), Narrow(c.name));
    // Wine gives labels and buttons the generic client role; an edit box's role is its own.
    if (c.editBox) {
      EXPECT_EQ(control.Role(), ROLE_SYSTEM_TEXT);
    }
    // The labels carry no '&', so no Alt key reaches a box through its label.
    EXPECT_EQ(control.Shortcut(), L"(none)");
  }
}

TEST_F(AccessibleNamesTest, EachLabelStandsJustBeforeItsBoxInTheZOrder) {
  EXPECT_EQ(GetWindow(ControlHandle(kEditBox1Number), GW_HWNDPREV), ControlHandle(kLabel1Number));
  EXPECT_EQ(GetWindow(ControlHandle(kEditBox2Number), GW_HWNDPREV), ControlHandle(kLabel2Number));
}

TEST_F(AccessibleNamesTest, TheWindowIsNamedByItsCaption) {
  const Accessible window(window_, OBJID_CLIENT);
  ASSERT_NE(window.object, nullptr) << std::hex << window.made;
  EXPECT_EQ(window.Name(), L"Lumaclip");
}

// The text in a box is its value; the name stays the label's.
TEST_F(AccessibleNamesTest, ABoxTextIsItsValueNotItsName) {
  SetWindowTextW(ControlHandle(kEditBox2Number), L"/v/clip.mp4");
  const Accessible edit2(ControlHandle(kEditBox2Number), OBJID_CLIENT);
  ASSERT_NE(edit2.object, nullptr) << std::hex << edit2.made;
  EXPECT_EQ(Narrow(edit2.Name()), Narrow(kLabel2Text));
  EXPECT_EQ(edit2.Value(), L"/v/clip.mp4");
}

// Tab moves the focused state that a screen reader follows: 编辑框1, 按钮1, 编辑框2, 编辑框1.
TEST_F(AccessibleNamesTest, TabMovesTheFocusedStateInTabOrder) {
  const uint32_t order[] = {kEditBox1Number, kButton1Number, kEditBox2Number, kEditBox1Number};
  for (uint32_t expected : order) {
    SCOPED_TRACE(static_cast<int>(expected));
    for (uint32_t control : {kEditBox1Number, kButton1Number, kEditBox2Number}) {
      const Accessible accessible(ControlHandle(control), OBJID_CLIENT);
      ASSERT_NE(accessible.object, nullptr) << std::hex << accessible.made;
      EXPECT_EQ((accessible.State() & STATE_SYSTEM_FOCUSED) != 0, control == expected)
          << static_cast<int>(control);
    }
    const HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(focus, WM_KEYUP, VK_TAB, 0xC0000001);
    Pump();
  }
}

}  // namespace
}  // namespace lumaclip
