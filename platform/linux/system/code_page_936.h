// The program's own texts are code page 936 (GBK) bytes; Linux shows UTF-8. The one converter of
// the Linux front ends, opened only when a text is converted.
#pragma once

#include <string>
#include <string_view>

namespace lumaclip::linux_system {

// The UTF-8 form of code page 936 bytes; a byte that does not convert becomes U+FFFD.
std::string Utf8FromCodePage936(std::string_view bytes);

}  // namespace lumaclip::linux_system
