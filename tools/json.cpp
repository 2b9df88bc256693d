/*
 * Writes JSON straight into the caller's string, with frames_ and depth_ recording the open
 * brackets and afterKey_ whether a key awaits its value. Values, keys and opening brackets first
 * pass through beforeValue, which puts any comma, newline and indent ahead of them. Calls must
 * therefore come in document order, a key directly before its value.
 */
#include "json.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quarvel::cli {

namespace {

[[nodiscard]] bool isPlain(std::string_view text) noexcept {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, DEL and everything beyond ASCII take the slower route through the library.
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  if (isPlain(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // A string value holds no children, so its destructor frees and never
  // allocates: this is safe where memory runs out.
  const nlohmann::ordered_json string = std::string(text);
  out += string.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Json::beforeValue() {
  // The key already wrote the separator, so its value stays on the same line.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ == 0) return;
  Frame& frame = frames_[depth_ - 1];
  *text_ += frame.any ? ",\n" : "\n";
  text_->append(2 * depth_, ' ');
  frame.any = true;
}

Json& Json::open(char bracket) {
  if (depth_ == kDeepest) throw std::logic_error("JSON nested too deep");
  beforeValue();
  *text_ += bracket;
  // The depth rises only after beforeValue, so the bracket is indented as a member of its parent.
  frames_[depth_++] = {bracket == '{' ? '}' : ']', false};
  return *this;
}

Json& Json::close() {
  const Frame frame = frames_[--depth_];
  // An empty object or array closes on the same line, as "{}" or "[]".
  if (frame.any) {
    *text_ += '\n';
    text_->append(2 * depth_, ' ');
  }
  *text_ += frame.closer;
  return *this;
}

Json& Json::key(std::string_view name) {
  beforeValue();
  appendJsonString(*text_, name);
  *text_ += ": ";
  afterKey_ = true;
  return *this;
}

Json& Json::value(std::string_view text) {
  beforeValue();
  appendJsonString(*text_, text);
  return *this;
}

Json& Json::value(std::uint64_t number) {
  beforeValue();
  *text_ += std::to_string(number);
  return *this;
}

Json& Json::value(int number) {
  beforeValue();
  *text_ += std::to_string(number);
  return *this;
}

Json& Json::value(bool truth) {
  beforeValue();
  *text_ += truth ? "true" : "false";
  return *this;
}

Json& Json::null() {
  beforeValue();
  *text_ += "null";
  return *this;
}

}  // namespace quarvel::cli
