// The plain way to keep a page in memory with libcurl: one transfer whose write callback appends
// to a buffer that doubles with realloc. fetch_vs_curl.sh runs it beside FetchWebPage, so that the
// cost of keeping a body is also seen in a program that is not ours.
//   libcurl_kept_body URL      prints "bytes=<body size>"
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Body {
  char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

std::size_t Keep(char* piece, std::size_t size, std::size_t count, void* context) {
  auto* body = static_cast<Body*>(context);
  const std::size_t bytes = size * count;
  if (body->size + bytes > body->capacity) {
    std::size_t capacity = body->capacity == 0 ? 16384 : body->capacity * 2;
    while (capacity < body->size + bytes) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(body->data, capacity));
    if (grown == nullptr) return 0;
    body->data = grown;
    body->capacity = capacity;
  }
  std::memcpy(body->data + body->size, piece, bytes);
  body->size += bytes;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: libcurl_kept_body URL\n");
    return 2;
  }
  CURL* easy = curl_easy_init();
  Body body;
  curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(easy);
  std::printf("bytes=%zu\n", body.size);
  return result == CURLE_OK ? 0 : 1;
}
