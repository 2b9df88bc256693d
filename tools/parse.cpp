#include "parse.hpp"

#include <cstdint>

namespace quarvel::cli {

namespace {

[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

[[nodiscard]] std::string dotted(std::uint32_t value) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text += '.';
    text += std::to_string((value >> shift) & 0xFFu);
  }
  return text;
}

}  // namespace

std::optional<std::string> maskOfPrefix(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int prefix = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    prefix = prefix * 10 + (c - '0');
  }
  if (prefix > 32) return std::nullopt;
  // Shifting a 32-bit value by 32 is undefined, so /0 is spelt out.
  const std::uint32_t ones = prefix == 0 ? 0u : ~std::uint32_t{0} << (32 - prefix);
  return dotted(ones);
}

Target targetOf(const std::string& first, const std::optional<std::string>& second) {
  const std::size_t slash = first.find('/');
  if (slash == std::string::npos) {
    if (!second)
      throw UsageError("a mask is missing: give ADDRESS MASK, ADDRESS/MASK or ADDRESS/PREFIX");
    return {first, *second};
  }
  if (second) throw UsageError("two masks given: use ADDRESS MASK or ADDRESS/MASK, not both");
  std::string address = first.substr(0, slash);
  std::string after = first.substr(slash + 1);
  std::optional<std::string> mask = maskOfPrefix(after);
  return {std::move(address), mask ? std::move(*mask) : std::move(after)};
}

}  // namespace quarvel::cli
