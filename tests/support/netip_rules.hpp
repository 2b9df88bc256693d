// The known ways Go's net/netip (1.19, Debian's) reads more than the IPv6
// reader does, as rules the oracle tests apply by name.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::test_support {

// cutLongGroups returns the text with each group of more than four hex
// digits cut to four by dropping leading zeros ("00000::1" to "0000::1"),
// in the address before any '%' or '/', or nullopt when no group was cut.
// Go's ParseAddr takes such a group when its value fits 16 bits
// (golang/go#57760); RFC 4291's one to four digits refuse it.
[[nodiscard]] inline std::optional<std::string> cutLongGroups(std::string_view text) {
  const std::size_t end = std::min({text.find('%'), text.find('/'), text.size()});
  std::string cut;
  std::size_t digits = 0;
  bool changed = false;
  for (std::size_t i = 0; i <= end; ++i) {
    if (i < end && std::isxdigit(static_cast<unsigned char>(text[i])) != 0) {
      ++digits;
      continue;
    }
    std::string group(text.substr(i - digits, digits));
    const bool dotted = i < end && text[i] == '.';
    while (!dotted && group.size() > 4 && group.front() == '0') {
      group.erase(0, 1);
      changed = true;
    }
    cut += group;
    if (i < end) cut += text[i];
    digits = 0;
  }
  if (!changed) return std::nullopt;
  return cut + std::string(text.substr(end));
}

// normalLength returns "address/len" with the length after the last '/'
// written as a plain decimal, or nullopt when it already is one or is no
// signed decimal at all. Go 1.19's ParsePrefix reads the length with
// strconv.Atoi, which takes a sign and leading zeros ("/+064", "/-0");
// the IPv6 reader takes one to three digits without a leading zero.
[[nodiscard]] inline std::optional<std::string> normalLength(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view length = text.substr(slash + 1);
  bool negative = false;
  if (!length.empty() && (length.front() == '+' || length.front() == '-')) {
    negative = length.front() == '-';
    length.remove_prefix(1);
  }
  if (length.empty() || length.size() > 18 ||
      !std::all_of(length.begin(), length.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return std::nullopt;
  }
  std::string digits(length.substr(std::min(length.find_first_not_of('0'), length.size() - 1)));
  if (negative && digits != "0") digits = "-" + digits;
  std::string normal = std::string(text.substr(0, slash + 1)) + digits;
  if (normal == text) return std::nullopt;
  return normal;
}

}  // namespace quarvel::test_support
