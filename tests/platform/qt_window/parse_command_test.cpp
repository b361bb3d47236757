// The Parse command end to end: the real window (offscreen), the real request layer over libcurl
// and the loopback test server. StartProgram loads the window with its binding; the test then
// drives the window itself instead of the program's message loop.
#include <unistd.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "app/start_program.h"
#include "platform/linux/system/library_loader.h"
#include "tests/platform/qt_window/offscreen_window.h"
#include "tests/server/test_server_process.h"

namespace lumaclip::qt_window::testing {
namespace {

using lumaclip::testing::JsonString;
using lumaclip::testing::TestServer;

int32_t LoopLeftToTheTest() {
  return 0;
}

std::string SharePage(const std::string& address) {
  return "<html><body><img class=\"video-preview\" src=\"" + address +
         ".jpg?w=720\" alt=\"\"></body></html>";
}

std::string Routes() {
  return "{\"/share/1\": {\"body\": " + JsonString(SharePage("http://cdn.test/v/one")) +
         "},"
         " \"/share/2\": {\"body\": " +
         JsonString(SharePage("http://cdn.test/v/two")) +
         "},"
         " \"/slow\": {\"delay\": 0.3, \"body\": " +
         JsonString(SharePage("http://cdn.test/v/slow")) +
         "},"
         " \"/plain\": {\"body\": \"<html>no preview here</html>\"}}";
}

// The method and target of each request the server saw, in order of arrival.
std::vector<std::string> Targets(const TestServer& server) {
  std::vector<std::string> targets;
  for (const auto& request : server.Requests()) {
    targets.push_back(request.bytes.substr(0, request.bytes.find("\r\n")));
  }
  return targets;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class ParseCommandTest : public OffscreenWindowTest {
 protected:
  void SetUp() override {
    setenv(linux_system::kWinInetLayerEnvironment, LUMACLIP_WININET_LAYER, 1);
    linux_system::InstallLinuxLibraryLoader();
    static WindowToolkit toolkit = [] {
      WindowToolkit table = QtWindowToolkit();
      table.runMessageLoop = LoopLeftToTheTest;
      return table;
    }();
    ASSERT_EQ(StartProgram(toolkit), 0);
    window_ = LoadedWindow(kMainWindowNumber);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    link_ = qobject_cast<QLineEdit*>(Control("编辑框1"));
    result_ = qobject_cast<QLineEdit*>(Control("编辑框2"));
    button_ = qobject_cast<QPushButton*>(Control("按钮1"));
    ASSERT_TRUE(link_ && result_ && button_);
    ASSERT_TRUE(server_.Started());
  }

  void ClickNow() { QTest::mouseClick(button_, Qt::LeftButton); }
  void SetLink(const std::string& text) { link_->setText(QString::fromStdString(text)); }
  std::string Result() const { return result_->text().toStdString(); }

  // Input as the window system queues it: events made here, posted later (from any thread).
  struct QueuedInput {
    QObject* receiver;
    QEvent* event;
  };
  std::vector<QueuedInput> Click() const {
    const QPointF centre = QRectF(button_->rect()).center();
    std::vector<QueuedInput> input;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      input.push_back({button_, new QMouseEvent(type, centre, button_->mapToGlobal(centre),
                                                Qt::LeftButton, held, Qt::NoModifier)});
    }
    return input;
  }
  std::vector<QueuedInput> Typing(const std::string& text) const {
    std::vector<QueuedInput> input{
        {link_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier)}};  // select all
    for (char c : text) {
      input.push_back(
          {link_, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)))});
    }
    return input;
  }
  static void Post(const std::vector<QueuedInput>& input) {
    for (const QueuedInput& item : input) QCoreApplication::postEvent(item.receiver, item.event);
  }

  TestServer server_{Routes()};
  QLineEdit* link_ = nullptr;
  QLineEdit* result_ = nullptr;
  QPushButton* button_ = nullptr;
};

TEST_F(ParseCommandTest, TheLinkInEditBox1GivesTheVideoAddressInEditBox2) {
  struct Case {
    const char* name;
    std::string link;
    std::string expected;
  };
  const Case cases[] = {
      {"share page", server_.Url("/share/1"), "http://cdn.test/v/one.mp4"},
      {"page without the marker", server_.Url("/plain"), ".mp4"},
      {"not found (a page without the marker)", server_.Url("/missing"), ".mp4"},
      {"refused connection", "http://127.0.0.1:1/share/1", ".mp4"},
      {"empty box", "", ".mp4"},
      {"share page again: the earlier result is overwritten", server_.Url("/share/2"),
       "http://cdn.test/v/two.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLink(c.link);
    ClickNow();
    EXPECT_EQ(Result(), c.expected);
    EXPECT_EQ(link_->text().toStdString(), c.link) << "the link stays as it was";
  }
  EXPECT_EQ(Targets(server_),
            (std::vector<std::string>{"GET /share/1 HTTP/1.1", "GET /plain HTTP/1.1",
                                      "GET /missing HTTP/1.1", "GET /share/2 HTTP/1.1"}));
}

TEST_F(ParseCommandTest, ASecondClickOverwritesTheFirstResult) {
  SetLink(server_.Url("/share/1"));
  ClickNow();
  ASSERT_EQ(Result(), "http://cdn.test/v/one.mp4");
  SetLink(server_.Url("/plain"));
  ClickNow();
  EXPECT_EQ(Result(), ".mp4");
}

TEST_F(ParseCommandTest, InputGivenWhileACommandRunsIsHandledAfterwardsInOrder) {
  std::vector<std::string> shown;
  QObject::connect(result_, &QLineEdit::textChanged,
                   [&shown](const QString& text) { shown.push_back(text.toStdString()); });
  SetLink(server_.Url("/slow"));
  Post(Click());
  // While the first command waits for the slow page, the user types a new link and clicks again
  // (the window system queues the input; a helper thread stands in for it).
  std::vector<QueuedInput> meanwhile = Typing(server_.Url("/share/2"));
  for (const QueuedInput& item : Click()) meanwhile.push_back(item);
  std::thread user([this, meanwhile] {
    for (int i = 0; i < 1000 && server_.Requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Post(meanwhile);
  });
  const bool done =
      QTest::qWaitFor([this] { return Result() == "http://cdn.test/v/two.mp4"; }, 20000);
  user.join();
  ASSERT_TRUE(done);
  // The first command read the link as it was and wrote its result before the second started.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"http://cdn.test/v/slow.mp4", "http://cdn.test/v/two.mp4"}));
  EXPECT_EQ(Targets(server_),
            (std::vector<std::string>{"GET /slow HTTP/1.1", "GET /share/2 HTTP/1.1"}));
}

// A thousand commands in one run: the process's memory stays flat once the first hundred have
// warmed the caches. (Leaks themselves are the sanitizer build's and valgrind's to find.)
TEST_F(ParseCommandTest, AThousandCommandsLeaveMemoryFlat) {
  SetLink(server_.Url("/share/1"));
  long warmed = 0;
  for (int i = 1; i <= 1000; ++i) {
    ClickNow();
    ASSERT_EQ(Result(), "http://cdn.test/v/one.mp4") << "command " << i;
    if (i == 100) warmed = ResidentKilobytes();
  }
  const long after = ResidentKilobytes();
  RecordProperty("rss_kib_after_100", std::to_string(warmed));
  RecordProperty("rss_kib_after_1000", std::to_string(after));
  // ASan's quarantine and valgrind hold freed blocks, so there resident memory tells nothing;
  // their leak checks at exit do.
  bool residentMemoryTells = true;
#if defined(__SANITIZE_ADDRESS__)
  residentMemoryTells = false;
#endif
#if defined(RUNNING_ON_VALGRIND)
  if (RUNNING_ON_VALGRIND) residentMemoryTells = false;
#endif
  if (residentMemoryTells) {
    EXPECT_LT(after - warmed, 1024) << "KiB grown over 900 commands";
  }
}

}  // namespace
}  // namespace lumaclip::qt_window::testing
