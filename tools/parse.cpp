/*
 * Splits an operand at its first slash and turns a short decimal prefix length after it into a
 * dotted mask. Any other text after the slash passes on unchanged as the mask.
 */
#include "parse.hpp"

#include <quarvel/ipv4.hpp>
#include <quarvel/mask.hpp>

#include <cstdint>

namespace quarvel::cli {

namespace {

[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> maskOfPrefix(std::string_view text) {
  // Two characters at most keep the number below 100, so it cannot overflow; "024" is refused
  // here, while "08" counts as 8.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int prefix = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    prefix = prefix * 10 + (c - '0');
  }
  if (prefix > 32) return std::nullopt;
  return toString(maskOf(prefix));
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
