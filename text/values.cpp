// Storage of Text, Bytes and TextArray: owned blocks from the value heap, shared constants.
#include "text/values.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/fatal_report.h"
#include "text/memory.h"

namespace lumaclip {
namespace {

constexpr int64_t kLargestCount = INT32_MAX;

// The size is widened to 64 bits before adding 1, so a length of INT32_MAX cannot wrap. The copy
// always ends in a zero byte, and memcpy is skipped for length 0, where `bytes` may be null.
char* CopyIntoBlock(const char* bytes, int32_t length) {
  auto* block = static_cast<char*>(AllocateBlock(int64_t{length} + 1));
  if (length > 0) std::memcpy(block, bytes, static_cast<std::size_t>(length));
  block[length] = '\0';
  return block;
}

// The constant empty Bytes points here: present, with no data byte of its own.
char kNoByte = 0;

}  // namespace

// A literal or borrowed text is shared by pointer; only owned storage is copied into a block of
// its own.
Text::Text(const Text& other) : length_(other.length_), owned_(other.owned_) {
  data_ = other.owned_ ? CopyIntoBlock(other.data_, other.length_) : other.data_;
}

Text::Text(Text&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      owned_(std::exchange(other.owned_, false)) {}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // The copy is made before anything is released, so the old storage is given up only once the
    // new block exists.
    Text copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

Text::~Text() {
  Release();
}

// Leaves the text absent, so a later destructor or move finds nothing to release.
void Text::Release() noexcept {
  if (owned_) ReleaseBlock(data_);
  data_ = nullptr;
  length_ = 0;
  owned_ = false;
}

Text Text::FromBytes(std::string_view bytes) {
  // An empty view is not passed to memchr, since its data pointer may be null.
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  // Stops at the first zero byte: for "ab\0cd" the length is 2 and only "ab" is copied.
  std::size_t length = zero ? static_cast<const char*>(zero) - bytes.data() : bytes.size();
  if (length == 0) return Text();
  // The block needs length + 1 bytes, so any length from INT32_MAX up goes to the memory report
  // with that byte count.
  if (length >= static_cast<std::size_t>(kLargestCount)) {
    ReportOutOfMemory(static_cast<int64_t>(length) + 1);
  }
  Text text;
  text.data_ = CopyIntoBlock(bytes.data(), static_cast<int32_t>(length));
  text.length_ = static_cast<int32_t>(length);
  text.owned_ = true;
  return text;
}

Text Text::OwnedBlank(int32_t count) {
  // A negative count gives a present text of length 0 whose block holds only the zero byte.
  if (count < 0) count = 0;
  if (count == kLargestCount) ReportOutOfMemory(int64_t{count} + 1);
  Text text;
  text.data_ = static_cast<char*>(AllocateBlock(int64_t{count} + 1));
  std::memset(text.data_, ' ', static_cast<std::size_t>(count));
  text.data_[count] = '\0';
  text.length_ = count;
  text.owned_ = true;
  return text;
}

char* Text::MutableData() {
  // Copy on write: a literal or borrowed text is first copied into owned storage, so shared bytes
  // are never changed. An absent text stays absent and yields null.
  if (data_ != nullptr && !owned_) {
    data_ = CopyIntoBlock(data_, length_);
    owned_ = true;
  }
  return data_;
}

Bytes::Bytes(const Bytes& other) : count_(other.count_), present_(other.present_) {
  // Zero capacity means no heap block, so the pointer is shared. An owned block with count 0
  // becomes absent. Otherwise exactly `count_` bytes are allocated.
  if (other.capacity_ == 0) {
    data_ = other.data_;  // absent, or the shared constant
  } else if (other.count_ == 0) {
    present_ = false;
  } else {
    data_ = static_cast<char*>(AllocateBlock(other.count_));
    std::memcpy(data_, other.data_, static_cast<std::size_t>(other.count_));
    capacity_ = other.count_;
  }
}

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      present_(std::exchange(other.present_, false)),
      reserved_(std::exchange(other.reserved_, false)) {}

Bytes& Bytes::operator=(const Bytes& other) {
  if (this != &other) {
    Bytes copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    present_ = std::exchange(other.present_, false);
    reserved_ = std::exchange(other.reserved_, false);
  }
  return *this;
}

Bytes::~Bytes() {
  Release();
}

void Bytes::Release() noexcept {
  // Only a block with capacity came from the value heap; absent values and the shared constant
  // have capacity 0. `reserved_` tells the release which kind of block it is.
  if (capacity_ > 0) {
    GrowingBlock block{data_, capacity_, reserved_};
    ReleaseGrowingBlock(block);
  }
  data_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  present_ = false;
  reserved_ = false;
}

Bytes Bytes::EmptyConstant() noexcept {
  Bytes constant;
  constant.data_ = &kNoByte;
  constant.present_ = true;
  return constant;
}

Bytes Bytes::FromBytes(std::string_view bytes) {
  Bytes result;
  result.Append(bytes);
  return result;
}

Bytes Bytes::Zeroed(int32_t count) {
  Bytes result;
  if (count <= 0) return result;
  result.data_ = static_cast<char*>(AllocateBlock(count));
  std::memset(result.data_, 0, static_cast<std::size_t>(count));
  result.count_ = result.capacity_ = count;
  result.present_ = true;
  return result;
}

void Bytes::Append(std::string_view more) {
  // Empty input returns at once, so FromBytes of an empty view stays absent.
  if (more.empty()) return;
  // The sum is taken in 64 bits, so count plus size cannot overflow before the limit check.
  const int64_t needed = int64_t{count_} + static_cast<int64_t>(more.size());
  if (needed > kLargestCount) ReportOutOfMemory(needed);
  // `more` may be this value's own bytes, which an enlarged block moves.
  const bool ownBytes = capacity_ > 0 && more.data() >= data_ && more.data() < data_ + count_;
  // An offset rather than a pointer is kept because GrowBlock may move the block; the source is
  // rebuilt from the new `data_`.
  const std::ptrdiff_t ownOffset = ownBytes ? more.data() - data_ : 0;
  if (needed > capacity_) {
    // Geometric growth: count 10 and capacity 10 plus 3 bytes gives needed 13 and grown max(13,
    // 20) = 20.
    int64_t grown = std::max<int64_t>(needed, int64_t{capacity_} * 2);
    if (grown > kLargestCount) grown = kLargestCount;
    GrowingBlock block{data_, capacity_, reserved_};
    GrowBlock(block, count_, needed, grown);
    data_ = block.data;
    // A reservation's pages may make more usable than a count can use.
    capacity_ = static_cast<int32_t>(std::min<int64_t>(block.capacity, kLargestCount));
    reserved_ = block.reserved;
  }
  const char* source = ownBytes ? data_ + ownOffset : more.data();
  std::memcpy(data_ + count_, source, more.size());
  // `needed` was checked against the limit above, so it fits in int32_t.
  count_ = static_cast<int32_t>(needed);
  present_ = true;
}

void TextArray::Push(Text element) {
  // The element count is kept within int32_t so Count() cannot wrap; the report receives the byte
  // size the grown vector would need.
  if (elements_.size() >= static_cast<std::size_t>(kLargestCount)) {
    ReportOutOfMemory(static_cast<int64_t>((elements_.size() + 1) * sizeof(Text)));
  }
  elements_.push_back(std::move(element));
}

}  // namespace lumaclip
