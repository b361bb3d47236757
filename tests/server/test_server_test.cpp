// The loopback test server itself, where the request tests lean on it: a very large request body
// is taken in and recorded whole, within the time any test may wait for it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/server/test_server_process.h"

namespace lumaclip::testing {
namespace {

constexpr size_t kBodySize = 256u * 1024 * 1024;
// A bound, not a speed target: the server takes a few seconds for this body, a server whose
// buffer grows by copying would take many minutes.
constexpr auto kLongestWait = std::chrono::seconds(120);

// Sends `request` and waits for the first bytes of the answer, all before `deadline`.
bool Exchange(int port, const std::string& request,
              std::chrono::steady_clock::time_point deadline) {
  const int connection = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address);
  size_t sent = 0;
  bool answered = false;
  while (!answered) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watched{connection, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    if (sent < request.size()) {
      const ssize_t count = send(connection, request.data() + sent, request.size() - sent, 0);
      if (count > 0) sent += static_cast<size_t>(count);
    } else {
      char answer[64];
      answered = recv(connection, answer, sizeof answer, 0) > 0;
      if (!answered) break;
    }
  }
  close(connection);
  return answered;
}

TEST(TestServerTest, RecordsAVeryLargeRequestBodyWhole) {
  TestServer server(R"({"*": {"body": "ok"}})");
  ASSERT_TRUE(server.Started());
  std::string request =
      "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(kBodySize) +
      "\r\n\r\n";
  const size_t headSize = request.size();
  request.resize(headSize + kBodySize);
  for (size_t i = 0; i < kBodySize; ++i) request[headSize + i] = static_cast<char>('a' + i % 23);

  ASSERT_TRUE(Exchange(server.Port(), request, std::chrono::steady_clock::now() + kLongestWait));
  const auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].bytes.size(), request.size());
  EXPECT_TRUE(recorded[0].bytes == request);
}

}  // namespace
}  // namespace lumaclip::testing
