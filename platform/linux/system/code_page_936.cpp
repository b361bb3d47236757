// Through glibc's iconv. Its converter is made for each text: the texts are few (captions, labels,
// a fatal report), and a converter shared between threads would need a lock.
#include "platform/linux/system/code_page_936.h"

#include <iconv.h>

#include <cerrno>

namespace lumaclip::linux_system {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string Utf8FromCodePage936(std::string_view bytes) {
  const iconv_t converter = iconv_open("UTF-8", "GBK");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
  std::string utf8;
  std::string piece(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* out = piece.data();
    std::size_t outLeft = piece.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    utf8.append(piece.data(), piece.size() - outLeft);
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: one byte becomes the replacement character.
      utf8 += kReplacement;
      ++in;
      --inLeft;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  return utf8;
}

}  // namespace lumaclip::linux_system
