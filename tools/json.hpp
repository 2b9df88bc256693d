// JSON documents written as they are walked, with the layout of a two-space
// indented dump. Nothing here builds a tree, so nothing here allocates while
// an exception unwinds: a failure midway leaves only a std::string to free.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::cli {

// Json appends one document to a string: open an object or an array, give
// each member its key, then its value; close what was opened. Strings are
// escaped as JSON needs, bytes that are not UTF-8 written as U+FFFD.
// Example: Json(text).open('{').key("prefix").value(24).close() makes
// text "{\n  \"prefix\": 24\n}".
class Json {
 public:
  explicit Json(std::string& text) noexcept : text_(&text) {}

  Json& open(char bracket);  // '{' or '['
  Json& close();
  Json& key(std::string_view name);
  Json& value(std::string_view text);
  Json& value(const char* text) { return value(std::string_view(text)); }
  Json& value(const std::string& text) { return value(std::string_view(text)); }
  Json& value(std::uint64_t number);
  Json& value(int number);
  Json& value(bool truth);
  Json& null();
  template <class T>
  Json& value(const std::optional<T>& maybe) {
    return maybe ? value(*maybe) : null();
  }
  // depth returns how many objects and arrays are open.
  [[nodiscard]] std::size_t depth() const noexcept { return depth_; }

 private:
  struct Frame {
    char closer = '}';
    bool any = false;  // a member or an element was written
  };
  static constexpr std::size_t kDeepest = 8;

  void beforeValue();

  std::string* text_;
  std::array<Frame, kDeepest> frames_{};
  std::size_t depth_ = 0;
  bool afterKey_ = false;
};

// appendJsonString appends text as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quarvel::cli
