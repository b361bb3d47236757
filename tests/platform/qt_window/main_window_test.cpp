// MainWindow as the Qt toolkit builds it, on the offscreen platform: frame, place, controls, focus,
// the keys, the busy cursor, the edit boxes' text property and what screen readers are told.
#include <QAccessible>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <string>
#include <vector>

#include "app/start_program.h"
#include "platform/linux/qt_window/template_window.h"
#include "tests/platform/qt_window/offscreen_window.h"

namespace lumaclip::qt_window::testing {
namespace {

int clicks = 0;
std::vector<int> cursorShapesSeen;

void CountClick() {
  ++clicks;
  const QCursor* cursor = QGuiApplication::overrideCursor();
  cursorShapesSeen.push_back(cursor != nullptr ? cursor->shape() : -1);
}

class MainWindowTest : public OffscreenWindowTest {
 protected:
  void SetUp() override {
    clicks = 0;
    cursorShapesSeen.clear();
    LoadMainWindow(CountClick);
  }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_->windowHandle(), static_cast<Qt::Key>(key), modifiers);
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }
};

// Checks the window's type, frame buttons, fixed size, caption, outer size, centred place, icon
// sizes and background against the template's values.
TEST_F(MainWindowTest, HasTheFixedFrameCaptionAndIconAndStandsCentred) {
  const Qt::WindowFlags flags = window_->windowFlags();
  EXPECT_EQ(window_->windowType(), Qt::Window) << "an ordinary window with its own taskbar entry";
  EXPECT_EQ(window_->parentWidget(), nullptr);
  for (Qt::WindowType wanted : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint}) {
    EXPECT_TRUE(flags.testFlag(wanted)) << wanted;
  }
  for (Qt::WindowType unwanted : {Qt::WindowMaximizeButtonHint, Qt::WindowStaysOnTopHint,
                                  Qt::FramelessWindowHint, Qt::WindowContextHelpButtonHint}) {
    EXPECT_FALSE(flags.testFlag(unwanted)) << unwanted;
  }
  // Equal minimum and maximum sizes leave the frame nothing to resize; with no maximize button
  // (checked above), the window keeps one size.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "the frame cannot be resized";
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Lumaclip"));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->isEnabled());

  // The outer size is the template's; the client area is what the frame leaves.
  const QMargins frame = window_->windowHandle()->frameMargins();
  EXPECT_FALSE(frame.isNull()) << "the offscreen platform draws a frame";
  EXPECT_EQ(window_->frameGeometry().size(), QSize(876, 174));
  // The client area is the outer 876 by 174 less the frame margins on each side, so the test holds
  // for whatever margins the platform reports.
  EXPECT_EQ(window_->size(),
            QSize(876 - frame.left() - frame.right(), 174 - frame.top() - frame.bottom()));

  // Centred on the primary screen, each division dropping its remainder: (1281 - 876) / 2 and
  // (801 - 174) / 2.
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1281, 801));
  EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(202, 313));

  // Each listed side must be among the icon's sizes; extra sizes do not fail the test.
  const QList<QSize> iconSizes = window_->windowIcon().availableSizes();
  for (int side : {16, 20, 24, 32, 40, 48, 64, 256}) {
    EXPECT_TRUE(iconSizes.contains(QSize(side, side))) << side;
  }

  // The window paints itself in the application's button colour, and autoFillBackground is needed
  // for that palette colour to be drawn.
  EXPECT_EQ(window_->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button))
      << "button face";
  EXPECT_TRUE(window_->autoFillBackground());
  EXPECT_EQ(window_->font(), QApplication::font());
}

// processEvents and the short wait let the offscreen platform apply the move before the frame
// geometry is read; the size check shows moving does not resize.
TEST_F(MainWindowTest, CanBeMovedAndStaysWhereItIsPut) {
  window_->move(40, 50);
  QCoreApplication::processEvents();
  QTest::qWait(50);
  EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(40, 50));
  EXPECT_EQ(window_->frameGeometry().size(), QSize(876, 174));
}

TEST_F(MainWindowTest, ControlsStandWhereTheTemplatePutsThem) {
  // One row per control: its object name, exact class name, geometry in client coordinates, text,
  // and focus policy.
  struct Case {
    const char* name;
    const char* kind;
    QRect geometry;
    const char* text;
    Qt::FocusPolicy focus;
  };
  const Case cases[] = {
      {"标签1", "QLabel", {8, 40, 64, 24}, "视频地址：", Qt::NoFocus},
      {"编辑框1", "QLineEdit", {72, 32, 648, 40}, "", Qt::StrongFocus},
      {"按钮1", "QPushButton", {736, 56, 120, 40}, "解析", Qt::StrongFocus},
      {"标签2", "QLabel", {8, 96, 64, 24}, "解析地址：", Qt::NoFocus},
      {"编辑框2", "QLineEdit", {72, 88, 648, 40}, "", Qt::StrongFocus},
  };
  // SCOPED_TRACE tags any failure inside the loop with the control's name, since the checks are
  // shared by all five rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* control = Control(c.name);
    // ASSERT rather than EXPECT, because every later line dereferences control.
    ASSERT_NE(control, nullptr);
    // className is compared exactly, so a subclass of the expected widget would fail here.
    EXPECT_STREQ(control->metaObject()->className(), c.kind);
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->focusPolicy(), c.focus);
    EXPECT_EQ(control->font(), QApplication::font());
    // Only one branch runs per row, chosen by the widget's real class; the label, edit and button
    // rules differ.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
      EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
      EXPECT_FALSE(label->wordWrap());
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
      EXPECT_TRUE(label->autoFillBackground());
      EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
      EXPECT_EQ(label->palette().color(QPalette::Window),
                QApplication::palette().color(QPalette::Button));
      // Four characters and a full-width colon fit the label's 64 pixels on one line.
      EXPECT_LE(label->sizeHint().width(), 64);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      EXPECT_EQ(edit->text(), QString());
      EXPECT_FALSE(edit->isReadOnly());
      EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
      EXPECT_TRUE(edit->hasFrame());
      // The vertical bits are masked off, so only the horizontal alignment must be left.
      EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
      EXPECT_EQ(edit->cursorPosition(), 0);
      EXPECT_FALSE(edit->hasSelectedText());
      EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
      EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
      EXPECT_FALSE(button->autoDefault());
      EXPECT_FALSE(button->isDefault());
      EXPECT_TRUE(button->icon().isNull());
    }
  }
}

// A screen reader names each edit box by its label, the button by its text and the window by its
// caption; the box's text is its value, not its name.
TEST_F(MainWindowTest, ScreenReadersHearEachControlByItsLabelOrText) {
  // The box gets text first so the test can tell its accessible Value, that text, from its Name,
  // which comes from the label.
  qobject_cast<QLineEdit*>(Control("编辑框2"))->setText(QStringLiteral("/v/clip.mp4"));
  struct Case {
    const char* control;
    QAccessible::Role role;
    const char* name;
    const char* label;  // the control that names it, if any
  };
  const Case cases[] = {
      {"编辑框1", QAccessible::EditableText, "视频地址：", "标签1"},
      {"按钮1", QAccessible::Button, "解析", nullptr},
      {"编辑框2", QAccessible::EditableText, "解析地址：", "标签2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(c.control));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.name));
    const auto labels = accessible->relations(QAccessible::Label);
    // ASSERT on the relation count keeps front() below from running on an empty list when a label
    // was expected.
    ASSERT_EQ(labels.size(), c.label != nullptr ? 1 : 0);
    if (c.label != nullptr) {
      EXPECT_EQ(labels.front().first->object(), Control(c.label));
    }
  }
  QAccessibleInterface* edit2 = QAccessible::queryAccessibleInterface(Control("编辑框2"));
  EXPECT_EQ(edit2->text(QAccessible::Value), QStringLiteral("/v/clip.mp4"));

  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.data());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Lumaclip"));
}

// Labels have NoFocus, so Tab cycles only the three focusable controls: 编辑框1, 按钮1, 编辑框2 and round
// again; Shift+Tab walks the same ring backwards.
TEST_F(MainWindowTest, FocusStartsInEditBox1AndTabCyclesBothWays) {
  EXPECT_EQ(Focused(), Control("编辑框1"));
  const char* forward[] = {"按钮1", "编辑框2", "编辑框1", "按钮1"};
  for (const char* next : forward) {
    SCOPED_TRACE(std::string("Tab to ") + next);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Control(next));
  }
  const char* backward[] = {"编辑框1", "编辑框2", "按钮1", "编辑框1"};
  for (const char* next : backward) {
    SCOPED_TRACE(std::string("Shift+Tab to ") + next);
    // Shift+Tab reaches widgets as Key_Backtab with the Shift modifier, so that pair is sent.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), Control(next));
  }
}

// Focus is moved to 编辑框2, activation goes to another window and back, and focus must return to
// 编辑框2 rather than restart at 编辑框1.
TEST_F(MainWindowTest, ActivatedAgainTheWindowGivesTheFocusBack) {
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  ASSERT_EQ(Focused(), Control("编辑框2"));
  // other lives on the stack and is destroyed when the test ends, so it does not leak into later
  // tests' top-level count.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  EXPECT_EQ(Focused(), Control("编辑框2"));
}

TEST_F(MainWindowTest, EnterAndF1DoNothing) {
  struct Case {
    const char* focus;
    Qt::Key key;
  };
  const Case cases[] = {
      {"编辑框1", Qt::Key_Return}, {"编辑框1", Qt::Key_Enter},  {"按钮1", Qt::Key_Return},
      {"按钮1", Qt::Key_Enter},    {"编辑框2", Qt::Key_Return}, {"编辑框1", Qt::Key_F1},
      {"按钮1", Qt::Key_F1},
  };
  for (const Case& c : cases) {
    // std::to_string prints the numeric key code, which is enough to tell the rows apart.
    SCOPED_TRACE(std::string(c.focus) + " key " + std::to_string(c.key));
    Control(c.focus)->setFocus(Qt::TabFocusReason);
    Key(c.key);
    QCoreApplication::processEvents();
    // clicks stays 0 across every row, so any of these keys running the button's routine fails the
    // test.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Focused(), Control(c.focus));
    // A count of one top-level widget means no key opened a help window or dialog.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 1) << "no help window, no dialog";
  }
}

TEST_F(MainWindowTest, SpaceOnTheFocusedButtonOrAMouseClickRunsTheRoutineUnderTheBusyCursor) {
  Key(Qt::Key_Tab);
  ASSERT_EQ(Focused(), Control("按钮1"));
  Key(Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(Control("按钮1"), Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  // Both the key press and the mouse click ran CountClick while the wait cursor was set; the key
  // path and the mouse path must both set it.
  EXPECT_EQ(cursorShapesSeen, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is taken back";
  // Space elsewhere is only typed.
  Key(Qt::Key_Tab);
  Key(Qt::Key_Space);
  EXPECT_EQ(clicks, 2);
  // The Tab from 按钮1 lands on 编辑框2, so the space is typed there as text and the routine does not
  // run.
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control("编辑框2"))->text(), QStringLiteral(" "));
}

TEST_F(MainWindowTest, EscapeClosesTheWindowFromEveryControl) {
  for (const char* focus : {"编辑框1", "按钮1", "编辑框2"}) {
    SCOPED_TRACE(focus);
    // Each case closes the window, so later cases load a fresh one; the first case uses the window
    // SetUp loaded.
    if (window_ == nullptr) LoadMainWindow(CountClick);
    Control(focus)->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Escape);
    // The closed window is destroyed through a deferred delete, and window_ reads null only after
    // that delete has run.
    FlushDeferredDeletes();
    EXPECT_EQ(window_, nullptr) << "closed and destroyed";
    // The toolkit's window lookup must also forget the window, not just the test's pointer.
    EXPECT_EQ(LoadedWindow(kMainWindowNumber), nullptr);
    EXPECT_EQ(clicks, 0);
  }
}

TEST_F(MainWindowTest, EditBoxTextIsReadAndWrittenInTheLocaleEncoding) {
  const std::string longest = "http://example.test/" + std::string(kEditBoxMaximum - 20, 'a');
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain address", "https://v.example.test/s/AbC123/"},
      {"spaces kept", "  http://example.test/a b  "},
      {"Chinese text (UTF-8 bytes of the locale)", "解析 https://例子.测试/视频"},
      {"as long as an edit box holds", longest},
  };
  const WindowToolkit& toolkit = QtWindowToolkit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is written to both boxes and read back through the toolkit; the bytes must come
    // back unchanged, spaces and multibyte characters included.
    for (uint32_t control : {kEditBox1Number, kEditBox2Number}) {
      toolkit.writeProperty(kMainWindowNumber, control, kTextProperty, kWholeProperty,
                            Text::FromBytes(c.bytes));
      const Text read =
          toolkit.readProperty(kMainWindowNumber, control, kTextProperty, kWholeProperty);
      EXPECT_EQ(read.View(), c.bytes);
    }
    auto* edit = qobject_cast<QLineEdit*>(Control("编辑框2"));
    // The widget shows the bytes decoded as UTF-8, which is the locale encoding this test runs
    // under.
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.bytes));
    // After a write the cursor is at 0, so a long address shows its start, not its end.
    EXPECT_EQ(edit->cursorPosition(), 0) << "the beginning of the address is in view";
  }

  // A longer text, which only a hostile page's markup can give, is cut to what the box holds.
  toolkit.writeProperty(kMainWindowNumber, kEditBox2Number, kTextProperty, kWholeProperty,
                        Text::FromBytes(std::string(1000000, 'b')));
  // A million-byte write leaves exactly kEditBoxMaximum characters in the box, and no failure is
  // raised.
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control("编辑框2"))->text(), QString(kEditBoxMaximum, 'b'));

  // Typed text reaches the program as typed; an empty box reads as the absent text.
  auto* edit1 = qobject_cast<QLineEdit*>(Control("编辑框1"));
  edit1->setText(QString::fromUtf8("链接"));
  // Text set on the widget directly is read back by the toolkit in the same bytes.
  EXPECT_EQ(toolkit.readProperty(kMainWindowNumber, kEditBox1Number, 8, -1).View(), "链接");
  edit1->clear();
  // An emptied box reads as absent, not as a present empty text.
  EXPECT_FALSE(toolkit.readProperty(kMainWindowNumber, kEditBox1Number, 8, -1).IsPresent());

  // Only the edit boxes' property 8 exists; anything else reads absent and writes nothing.
  EXPECT_FALSE(toolkit.readProperty(kMainWindowNumber, kLabel1Number, 8, -1).IsPresent());
  // The same box under a window number other than kMainWindowNumber is not found.
  EXPECT_FALSE(toolkit.readProperty(0x52010002, kEditBox2Number, 8, -1).IsPresent());
  // A write to another property of an edit box, and a write to a label, must change nothing; the
  // next two lines check both controls are untouched.
  toolkit.writeProperty(kMainWindowNumber, kEditBox1Number, 7, -1, Text::Literal("x"));
  toolkit.writeProperty(kMainWindowNumber, kLabel1Number, 8, -1, Text::Literal("x"));
  EXPECT_EQ(edit1->text(), QString());
  EXPECT_EQ(qobject_cast<QLabel*>(Control("标签1"))->text(), QString::fromUtf8("视频地址："));
}

// The program's own start: StartProgram returns 0 when the window is closed by Escape or by the
// close box (the window system's close request).
class StartProgramInWindowTest : public OffscreenWindowTest {};

// Each row runs the whole program through StartProgram and closes its window one way, either by
// Escape or by a close request.
TEST_F(StartProgramInWindowTest, ClosingTheWindowEndsStartProgramWithZero) {
  struct Case {
    const char* name;
    void (*close)(QWidget* window);
  };
  const Case cases[] = {
      {"Escape", [](QWidget* w) { QTest::keyClick(w->windowHandle(), Qt::Key_Escape); }},
      {"close box", [](QWidget* w) { w->windowHandle()->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // closeNow holds the current row's closing function and is reassigned on each pass, before the
    // loop starts.
    static void (*closeNow)(QWidget*);
    closeNow = c.close;
    bool closed = false;
    // Polls until the window is up, then closes it; the guard ends a hung loop with a failure.
    QTimer poll;
    poll.setInterval(10);
    // Every 10 ms the timer checks for the loaded, active window; the closed flag makes it close
    // the window only once per row.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* window = LoadedWindow(kMainWindowNumber);
      if (window == nullptr || closed || !window->isActiveWindow()) return;
      closed = true;
      closeNow(window);
    });
    poll.start();
    QTimer guard;
    guard.setSingleShot(true);
    // If the window has not closed within 10 seconds, the guard records a failure and asks the
    // running event loop to exit with 1, so a hang cannot stall the suite.
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "the window did not close";
      QCoreApplication::exit(1);
    });
    guard.start(10000);
    // StartProgram runs the message loop itself and returns only after the timers have closed the
    // window.
    EXPECT_EQ(StartProgram(QtWindowToolkit()), 0);
    EXPECT_TRUE(closed);
    // Once StartProgram returns, the main window must no longer be registered.
    EXPECT_EQ(LoadedWindow(kMainWindowNumber), nullptr);
  }
}

}  // namespace
}  // namespace lumaclip::qt_window::testing
