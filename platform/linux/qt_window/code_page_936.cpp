// Through the Linux front ends' one converter.
#include "platform/linux/qt_window/code_page_936.h"

#include "platform/linux/system/code_page_936.h"

namespace lumaclip::qt_window {

QString FromCodePage936(std::string_view bytes) {
  const std::string utf8 = linux_system::Utf8FromCodePage936(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace lumaclip::qt_window
