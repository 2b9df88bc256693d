// A slow, literal model of the IPv6 reader and writer, written from the rules
// (RFC 4291 section 2.2 without leading zeros in the dotted quad, RFC 5952)
// and not from the library: split at "::", split the sides at ':', read each
// piece. It also makes the texts the differential tests and the fuzz seeds
// are drawn from. Tests and fuzz targets hold the library to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::support {

using Groups = std::array<std::uint16_t, 8>;

[[nodiscard]] inline std::vector<std::string> splitAt(std::string_view text, char c) {
  std::vector<std::string> pieces(1);
  for (const char x : text) {
    if (x == c) {
      pieces.emplace_back();
    } else {
      pieces.back() += x;
    }
  }
  return pieces;
}

[[nodiscard]] inline std::optional<std::uint32_t> modelStrictQuad(std::string_view text) {
  const std::vector<std::string> parts = splitAt(text, '.');
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 3) return std::nullopt;
    if (part.size() > 1 && part[0] == '0') return std::nullopt;
    unsigned n = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 255) return std::nullopt;
    value = value << 8U | n;
  }
  return value;
}

[[nodiscard]] inline std::optional<std::uint16_t> modelGroup(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned n = 0;
  for (const char c : text) {
    const std::string_view digits = "0123456789abcdef";
    const auto lower = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    const std::size_t at = digits.find(lower);
    if (at == std::string_view::npos) return std::nullopt;
    n = n * 16 + static_cast<unsigned>(at);
  }
  return static_cast<std::uint16_t>(n);
}

// modelSide reads one side of "::" (or the whole text) as groups; the last
// piece may be a dotted quad when quadAllowed.
[[nodiscard]] inline std::optional<std::vector<std::uint16_t>> modelSide(std::string_view text,
                                                                         bool quadAllowed) {
  std::vector<std::uint16_t> groups;
  if (text.empty()) return groups;
  const std::vector<std::string> pieces = splitAt(text, ':');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (quadAllowed && i + 1 == pieces.size() && pieces[i].find('.') != std::string::npos) {
      const std::optional<std::uint32_t> quad = modelStrictQuad(pieces[i]);
      if (!quad) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>(*quad >> 16U));
      groups.push_back(static_cast<std::uint16_t>(*quad));
      continue;
    }
    const std::optional<std::uint16_t> group = modelGroup(pieces[i]);
    if (!group) return std::nullopt;
    groups.push_back(*group);
  }
  return groups;
}

// modelParseIpv6 returns the groups of text, or nullopt where the grammar
// refuses it.
[[nodiscard]] inline std::optional<Groups> modelParseIpv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  Groups out{};
  if (gap == std::string_view::npos) {
    const auto groups = modelSide(text, true);
    if (!groups || groups->size() != 8) return std::nullopt;
    std::copy(groups->begin(), groups->end(), out.begin());
    return out;
  }
  const std::string_view left = text.substr(0, gap);
  const std::string_view right = text.substr(gap + 2);
  if (right.find("::") != std::string_view::npos) return std::nullopt;
  // A dotted quad is the end of the text only, so never on the left.
  const auto head = modelSide(left, false);
  const auto tail = modelSide(right, true);
  if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  std::copy(head->begin(), head->end(), out.begin());
  std::copy(tail->begin(), tail->end(), out.end() - static_cast<std::ptrdiff_t>(tail->size()));
  return out;
}

// modelFormatIpv6 writes groups as RFC 5952 says, ::ffff:0:0/96 dotted.
[[nodiscard]] inline std::string modelFormatIpv6(const Groups& g) {
  const auto hex = [](unsigned n) {
    const std::string_view digits = "0123456789abcdef";
    std::string text;
    do {
      text.insert(text.begin(), digits[n % 16]);
      n /= 16;
    } while (n != 0);
    return text;
  };
  if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xffff) {
    return "::ffff:" + std::to_string(g[6] >> 8U) + "." + std::to_string(g[6] & 0xFFU) + "." +
           std::to_string(g[7] >> 8U) + "." + std::to_string(g[7] & 0xFFU);
  }
  std::size_t bestStart = 8;
  std::size_t bestLength = 1;
  for (std::size_t i = 0; i < 8; ++i) {
    std::size_t j = i;
    while (j < 8 && g[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == bestStart) {
      text += "::";
      i += bestLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':') text += ':';
    text += hex(g[i]);
  }
  return text;
}

// Ipv6Texts makes texts near and far from the grammar: good addresses in
// every form, and mutations (0 to 5 digits a group, 6 to 10 groups, "::"
// anywhere and twice, dotted tails with bad quads, zones, case, blanks,
// brackets, long texts).
class Ipv6Texts {
 public:
  explicit Ipv6Texts(std::uint32_t seed) : random_(seed) {}

  [[nodiscard]] std::string next() {
    std::string text = shape();
    const unsigned mutations = pick(4) == 0 ? 1 + pick(3) : 0;
    for (unsigned i = 0; i < mutations; ++i) mutate(text);
    return text;
  }

 private:
  [[nodiscard]] unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

  [[nodiscard]] std::string group(unsigned digits) {
    const std::string_view hex = "0123456789abcdefABCDEF";
    std::string text;
    for (unsigned i = 0; i < digits; ++i) text += hex[pick(static_cast<unsigned>(hex.size()))];
    return text;
  }

  [[nodiscard]] std::string quad() {
    std::string text;
    for (int i = 0; i < 4; ++i) {
      if (i != 0) text += '.';
      switch (pick(10)) {
        case 0:
          text += std::to_string(256 + pick(800));  // above 255
          break;
        case 1:
          text += "0" + std::to_string(pick(100));  // a leading zero
          break;
        case 2:
          break;  // empty
        default:
          text += std::to_string(pick(4) == 0 ? pick(10) : pick(256));
      }
    }
    if (pick(20) == 0) text += ".1";
    return text;
  }

  // shape writes a whole text: usually a good address, sometimes a text
  // with the wrong number of groups or digits.
  [[nodiscard]] std::string shape() {
    const bool zeroRuns = pick(2) == 0;
    const unsigned count = pick(5) == 0 ? 6 + pick(5) : 8;
    std::vector<std::string> groups;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned digits = pick(8) == 0 ? pick(6) : 1 + pick(4);
      groups.push_back(zeroRuns && pick(2) == 0 ? std::string(1 + pick(2), '0') : group(digits));
    }
    const bool dotted = pick(5) == 0;
    if (dotted && groups.size() >= 2) {
      groups.pop_back();
      groups.back() = pick(3) == 0 ? "::ffff:" + quad() : quad();
      if (groups.back().front() == ':') groups.back().erase(0, 7);
    }
    std::string text;
    // "::" over a run of groups, at any place, of any length.
    const std::size_t gapStart = pick(3) != 0 ? pick(static_cast<unsigned>(groups.size() + 1)) : 99;
    const std::size_t gapLength = 1 + pick(static_cast<unsigned>(groups.size()));
    bool gapWritten = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (i >= gapStart && i < gapStart + gapLength) {
        if (!gapWritten) text += "::";
        gapWritten = true;
        continue;
      }
      if (!text.empty() && text.back() != ':') text += ':';
      text += groups[i];
    }
    if (gapStart == groups.size()) text += "::";
    if (text.empty()) text = "::";
    return text;
  }

  void mutate(std::string& text) {
    const std::size_t at = text.empty() ? 0 : pick(static_cast<unsigned>(text.size() + 1));
    static constexpr std::array<std::string_view, 16> kInserts = {
        ":", "::", ".",     "0", "f",   "g",     " ",  "\t",
        "[", "]",  "%eth0", "%", "/64", "12345", "\n", ".1.2.3"};
    switch (pick(6)) {
      case 0:
        if (!text.empty()) text.erase(at == text.size() ? at - 1 : at, 1);
        break;
      case 1:
        text.insert(at, kInserts[pick(kInserts.size())]);
        break;
      case 2:
        for (char& c : text) {
          if (c >= 'a' && c <= 'f' && pick(2) == 0) c = static_cast<char>(c - 'a' + 'A');
        }
        break;
      case 3:
        text.insert(at, 1, static_cast<char>(pick(256)));
        break;
      case 4:
        if (pick(10) == 0) text += std::string(1000 + pick(100), pick(2) == 0 ? '0' : ':');
        break;
      default:
        text = " " + text;
        break;
    }
  }

  std::mt19937 random_;
};

}  // namespace quarvel::support
