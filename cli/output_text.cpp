// The three forms of a link's result.
#include "cli/output_text.h"

#include <vector>

#include "cli/command_line.h"
#include "cli/json_text.h"

namespace lumaclip::cli {
namespace {

// The longest subject, in bytes, that FailureMessage names; a longer one is cut back to the start
// of a UTF-8 character and followed by "...".
constexpr std::size_t kLongestSubject = 200;

}  // namespace

// Works byte by byte, so a line end inside a page's address cannot split the output: "a\nb"
// becomes "a%0Ab".
std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto encode = [](std::string& shown, unsigned char byte) {
    shown += '%';
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  };
  std::string shown;
  // Only a lower bound: each encoded byte takes three.
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // At the end `next` is 0, so a trailing C2 falls to the last branch and stays as it is.
    const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      encode(shown, byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080 to U+009F in UTF-8: a terminal reads them as controls (U+009B starts a sequence).
      encode(shown, byte);
      encode(shown, next);
      // The second byte is already written, so it is skipped.
      ++i;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

std::string PlainLine(const LinkResult& result) {
  // A failed link still gets its line end, which keeps the output at one line per link.
  if (result.status != LinkStatus::kOk || !result.address) return "\n";
  // With --print-command the command is printed in place of the address.
  return Printable(result.command ? *result.command : *result.address) + "\n";
}

std::string JsonLine(const LinkResult& result, bool extractLink) {
  JsonObject object;
  object.AddOptional("link", result.link);
  if (result.page) object.Add("page", *result.page);
  if (extractLink) object.Add("input", result.input);
  object.AddOptional("address", result.address);
  object.Add("status", StatusWord(result.status));
  object.AddNumber("bodySize", result.bodySize);
  // No page request was made (a saved page), so the key is left out rather than written as 0.
  if (result.tries > 0) object.AddNumber("tries", result.tries);
  if (result.check) {
    const VideoCheck& check = *result.check;
    JsonObject checkObject;
    checkObject.Add("address", check.address);
    // An empty method and a status of 0 are written as null, not as "" or 0.
    if (check.method.empty()) {
      checkObject.AddNull("method");
    } else {
      checkObject.Add("method", check.method);
    }
    if (check.status == 0) {
      checkObject.AddNull("status");
    } else {
      checkObject.AddNumber("status", check.status);
    }
    checkObject.Add("contentType", check.contentType);
    if (check.size) {
      checkObject.AddNumber("size", *check.size);
    } else {
      checkObject.AddNull("size");
    }
    // Variants and accepted are written only when the check has variants.
    if (!check.variants.empty()) {
      std::vector<JsonObject> variants;
      for (const CheckVariant& variant : check.variants) {
        JsonObject variantObject;
        variantObject.Add("request", variant.name);
        if (variant.status == 0) {
          variantObject.AddNull("status");
        } else {
          variantObject.AddNumber("status", variant.status);
        }
        variants.push_back(variantObject);
      }
      checkObject.AddObjects("variants", variants);
      if (check.accepted.empty()) {
        checkObject.AddNull("accepted");
      } else {
        checkObject.Add("accepted", check.accepted);
      }
    }
    // The headers go into the check only when a command was built.
    if (result.command) checkObject.AddStrings("headers", check.headers);
    object.AddObject("check", checkObject);
  }
  if (result.command) object.Add("command", *result.command);
  return object.Text() + "\n";
}

std::string FailureMessage(const LinkResult& result) {
  if (result.status == LinkStatus::kOk) return {};
  // The subject is the saved page's name, else the requested link, else the raw input when no link
  // was found.
  const std::string& whole = result.page ? *result.page : result.link ? *result.link : result.input;
  std::string_view subject = whole;
  // A share text without a link can be long: its beginning names it well enough.
  if (subject.size() > kLongestSubject) {
    std::size_t cut = kLongestSubject;
    while (cut > 0 && (static_cast<unsigned char>(subject[cut]) & 0xC0) == 0x80) --cut;
    subject = subject.substr(0, cut);
  }
  std::string message = std::string(kProgramName) + ": " + Printable(subject) +
                        (subject.size() < whole.size() ? "...: " : ": ") +
                        std::string(StatusExplanation(result.status));
  // The detail passes through Printable like the subject.
  if (!result.detail.empty()) message += " (" + Printable(result.detail) + ")";
  return message + "\n";
}

}  // namespace lumaclip::cli
