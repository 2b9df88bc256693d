/*
 * Turns computed results into aligned text, JSON or long address listings. The text forms build a
 * string through one padding helper, so that values start in the same column, while the JSON forms
 * drive a writer the caller owns. The listings go straight into the output buffer: each run of
 * neighbouring addresses reserves room for its longest possible lines, writes a shared lead and a
 * short ending per line, then advances by the bytes really used. The IPv6 listing hands its
 * IPv4-mapped stretch to the IPv4 line writer.
 */
#include "render.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarvel::cli {

namespace {

constexpr std::size_t kLabelWidth = 15;  // "Address space: "

void addLine(std::string& text, std::string_view label, std::string_view value) {
  text += label;
  text += ':';
  // A label may have at most 14 characters, as the unsigned subtraction would wrap for a longer
  // one. "Hosts" gets 15 - 5 - 1 = 9 blanks.
  text.append(kLabelWidth - label.size() - 1, ' ');
  text += value;
  text += '\n';
}

[[nodiscard]] std::string maskText(const std::string& mask, std::optional<int> prefix) {
  if (!prefix) return mask + " (non-contiguous)";
  return mask + " = /" + std::to_string(*prefix);
}

[[nodiscard]] std::string reportMaskText(const Report& report) {
  if (!report.likelyMask) return maskText(report.netmask, report.prefix);
  return report.netmask + " (non-contiguous; it looks like a wildcard: the mask is likely " +
         *report.likelyMask + " = /" + std::to_string(report.likelyPrefix.value_or(0)) + ")";
}

// The count stands alone when either end is absent, and a span of one address shows that address
// once instead of as a range.
[[nodiscard]] std::string hostsText(const Span& hosts) {
  std::string text = std::to_string(hosts.count);
  if (hosts.first && hosts.last) {
    text += " (" + *hosts.first;
    if (*hosts.last != *hosts.first) text += " - " + *hosts.last;
    text += ")";
  }
  return text;
}

}  // namespace

std::string bitView(std::string_view bits, std::optional<int> prefix) {
  std::string view;
  // The loop takes one step past the last bit so that a prefix of 32 still gets its mark, after
  // all the bits; a prefix of 0 puts it before the first. With 20, the dots fall at 8, 16 and 24
  // and the mark at 20.
  for (std::size_t i = 0; i <= bits.size(); ++i) {
    const bool mark = prefix && static_cast<std::size_t>(*prefix) == i;
    const bool dot = i > 0 && i < bits.size() && i % 8 == 0;
    if (mark) {
      view += '|';
    } else if (dot) {
      view += '.';
    }
    if (i < bits.size()) view += bits[i];
  }
  return view;
}

std::string reportText(const Report& report) {
  std::string text;
  addLine(text, "Address", report.address);
  addLine(text, "Address space", report.addressSpace);
  addLine(text, "Netmask", reportMaskText(report));
  addLine(text, "Wildcard", report.wildcard);
  addLine(text, "Network", report.network);
  addLine(text, "Broadcast", report.broadcast);
  addLine(text, "Next network", report.nextNetwork.value_or("none: this is the last network"));
  addLine(text, "Addresses", std::to_string(report.addresses));
  if (report.maskMatches) {
    addLine(text, "Mask matches", std::to_string(*report.maskMatches) + " addresses");
  }
  addLine(text, "Hosts", hostsText(report.hosts));
  addLine(text, "Reverse name", report.reverseName);
  // The three bit lines get the same prefix, so their marks stand in one column and can be
  // compared by eye.
  addLine(text, "Address bits", bitView(report.addressBits, report.prefix));
  addLine(text, "Netmask bits", bitView(report.netmaskBits, report.prefix));
  addLine(text, "Network bits", bitView(report.networkBits, report.prefix));
  return text;
}

void reportJson(const Report& report, Json& json) {
  json.open('{');
  json.key("address").value(report.address);
  json.key("addressSpace").value(report.addressSpace);
  json.key("netmask").value(report.netmask);
  json.key("prefix").value(report.prefix);
  // Contiguity has no field of its own: a report without a prefix is one whose mask is not
  // contiguous.
  json.key("contiguous").value(report.prefix.has_value());
  json.key("wildcard").value(report.wildcard);
  json.key("likelyMask").value(report.likelyMask);
  json.key("network").value(report.network);
  json.key("broadcast").value(report.broadcast);
  json.key("nextNetwork").value(report.nextNetwork);
  json.key("addresses").value(report.addresses);
  json.key("maskMatches").value(report.maskMatches);
  json.key("hosts");
  spanJson(report.hosts, json);
  json.key("reverseName").value(report.reverseName);
  json.key("bits").open('{');
  json.key("address").value(report.addressBits);
  json.key("netmask").value(report.netmaskBits);
  json.key("network").value(report.networkBits);
  json.close().close();
}

std::string embeddedText(const Embedded& embedded) {
  std::string text = toString(embedded.ipv4) + " (" + std::string(embedded.kind);
  if (embedded.teredo) {
    text += " client, port " + std::to_string(embedded.teredo->port) + ", server " +
            toString(embedded.teredo->server);
  }
  return text + ")";
}

std::string countText(AddressCount count) {
  std::string text = toString(count);
  const AddressCount limit(std::uint64_t{1} << 32U);
  if (count <= limit) return text;
  // Only an exact power gets the note, so the search compares for equality and a count between two
  // powers falls through to the plain decimal text. The limit above returns 2^32 and smaller
  // counts early, which is why the exponents start at 33.
  for (int exponent = 33; exponent <= kIpv6Bits; ++exponent) {
    if (count == AddressCount::powerOfTwo(exponent)) {
      return text + " (2^" + std::to_string(exponent) + ")";
    }
  }
  return text;
}

std::string reportText(const Report6& report) {
  std::string text;
  addLine(text, "Address", toString(report.address));
  addLine(text, "Expanded", toExpanded(report.address));
  addLine(text, "Address space", report.addressSpace);
  std::string prefix = std::to_string(report.block.length());
  prefix.insert(0, 1, '/');
  prefix += " (mask ";
  prefix += toString(report.block.mask());
  prefix += ')';
  addLine(text, "Prefix", prefix);
  addLine(text, "Network", toString(report.block.network()));
  addLine(text, "Last address", toString(report.block.last()));
  addLine(text, "Addresses", countText(report.addresses));
  addLine(text, "Next network",
          report.nextNetwork ? toString(*report.nextNetwork)
                             : std::string("none: this is the last network"));
  if (report.embedded) addLine(text, "Embedded IPv4", embeddedText(*report.embedded));
  addLine(text, "Reverse name", report.reverseName);
  return text;
}

void reportJson(const Report6& report, Json& json) {
  json.open('{');
  json.key("address").value(toString(report.address));
  json.key("expanded").value(toExpanded(report.address));
  json.key("addressSpace").value(report.addressSpace);
  json.key("prefix").value(report.block.length());
  json.key("netmask").value(toString(report.block.mask()));
  json.key("network").value(toString(report.block.network()));
  json.key("lastAddress").value(toString(report.block.last()));
  json.key("addresses").value(toString(report.addresses));
  json.key("nextNetwork");
  if (report.nextNetwork) {
    json.value(toString(*report.nextNetwork));
  } else {
    json.null();
  }
  // The key is written in either case, with null when no IPv4 address is embedded. Port and server
  // appear only for a Teredo address, so a reader must not expect them in each object.
  json.key("embeddedIpv4");
  if (report.embedded) {
    json.open('{');
    json.key("kind").value(report.embedded->kind);
    json.key("address").value(toString(report.embedded->ipv4));
    if (report.embedded->teredo) {
      json.key("port").value(report.embedded->teredo->port);
      json.key("server").value(toString(report.embedded->teredo->server));
    }
    json.close();
  } else {
    json.null();
  }
  json.key("reverseName").value(report.reverseName);
  json.close();
}

std::string summaryText(const Summary& summary) {
  std::string text;
  // The summary's prefix is a plain number, not an optional one, so maskText takes its "= /" form
  // here.
  addLine(text, "Netmask", maskText(summary.netmask, summary.prefix));
  addLine(text, "Network",
          summary.network ? *summary.network + "/" + std::to_string(summary.prefix)
                          : std::string("none: no addresses were given"));
  return text;
}

void summaryJson(const Summary& summary, Json& json) {
  json.open('{');
  json.key("netmask").value(summary.netmask);
  json.key("prefix").value(summary.prefix);
  json.key("network").value(summary.network);
  json.key("summary");
  if (summary.network) {
    json.value(*summary.network + "/" + std::to_string(summary.prefix));
  } else {
    json.null();
  }
  json.close();
}

// Writes a bare object without a key, so it can follow a key, as for the hosts of a report, or
// stand as an element of an array.
void spanJson(const Span& span, Json& json) {
  json.open('{');
  json.key("count").value(span.count);
  json.key("first").value(span.first);
  json.key("last").value(span.last);
  json.close();
}

namespace {

// writeQuads writes every address of the range, one per line, each after
// the text before ("::ffff:" for IPv4-mapped addresses); kRoom holds before
// and three octets.
template <std::size_t kRoom>
void writeQuads(Interval range, std::string_view before, Output& out) {
  // The texts of one octet value, each padded to four bytes, so a line is
  // the text of its first three octets and one fixed-size copy.
  struct OctetText {
    std::array<char, 4> text;
    std::size_t size;
  };
  static constexpr std::array<OctetText, 256> kOctets = [] {
    std::array<OctetText, 256> octets{};
    for (std::size_t value = 0; value < 256; ++value) {
      OctetText& octet = octets[value];
      if (value >= 100) octet.text[octet.size++] = static_cast<char>('0' + value / 100);
      if (value >= 10) octet.text[octet.size++] = static_cast<char>('0' + value / 10 % 10);
      octet.text[octet.size++] = static_cast<char>('0' + value % 10);
      // The newline is left out of size. "255" and its newline fill all four bytes, while "7"
      // leaves two unused ones that the next line overwrites.
      octet.text[octet.size] = '\n';
    }
    return octets;
  }();
  static_assert(kRoom >= kMaxIpv4Text + 1);
  const std::size_t line = before.size() + kMaxIpv4Text + 1;
  std::uint64_t next = range.first.value();
  const std::uint64_t end = std::uint64_t{range.last.value()} + 1;
  while (next < end) {
    // One run of addresses that share their first three octets.
    const std::uint64_t stop = std::min(end, (next | 0xFFU) + 1);
    std::array<char, kRoom> lead{};
    std::copy(before.begin(), before.end(), lead.begin());
    char* const leadEnd = formatTo(Ipv4(static_cast<std::uint32_t>(next & ~std::uint64_t{0xFF})),
                                   lead.data() + before.size());
    const auto leadSize =
        static_cast<std::size_t>(leadEnd - lead.data()) - 1;  // up to the last dot
    std::size_t leadBytes = leadSize;
    while (lead[leadBytes - 1] != '.') --leadBytes;
    // The extra kRoom is for the last line, where the whole lead array is copied even though only
    // part of it counts. A full run without a text before it asks for 256 * 16 + 16 = 4112 bytes,
    // far below the buffer's capacity.
    char* const start = out.room(static_cast<std::size_t>(stop - next) * line + kRoom);
    char* at = start;
    for (; next < stop; ++next) {
      // Copying the whole array keeps the size constant. The bytes past the lead are overwritten
      // by the octet and the next line, or left beyond what advance takes.
      std::memcpy(at, lead.data(), lead.size());
      at += leadBytes;
      const OctetText& octet = kOctets[next & 0xFFU];
      std::memcpy(at, octet.text.data(), octet.text.size());
      at += octet.size + 1;
    }
    out.advance(static_cast<std::size_t>(at - start));
  }
}

}  // namespace

// Sixteen bytes are enough here because nothing stands before the quad.
void writeAddresses(Interval range, Output& out) { writeQuads<16>(range, {}, out); }

void spanJson(Interval6 range, Json& json) {
  json.open('{');
  json.key("count").value(toString(range.size()));
  json.key("first").value(toString(range.first));
  json.key("last").value(toString(range.last));
  json.close();
}

namespace {

// HexByte is the hex text of a byte and a newline, padded to four bytes.
struct HexByte {
  std::array<char, 4> text;
  std::size_t size;  // without the newline
};

// hexBytes returns the texts of the 256 bytes, each in two digits, or with
// no leading zero when shortest.
[[nodiscard]] constexpr std::array<HexByte, 256> hexBytes(bool shortest) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::array<HexByte, 256> bytes{};
  for (std::size_t value = 0; value < 256; ++value) {
    HexByte& byte = bytes[value];
    // Byte 10 becomes "0a" in the two-digit table and "a" in the shortest one; 0 still gets its
    // single "0" there.
    if (!shortest || value >= 16) byte.text[byte.size++] = kDigits[value >> 4U];
    byte.text[byte.size++] = kDigits[value & 0xFU];
    byte.text[byte.size] = '\n';
  }
  return bytes;
}

// writeOne writes one address and a newline.
void writeOne(Ipv6 address, Output& out) {
  char* const start = out.room(kMaxIpv6Text + 1);
  char* const end = formatTo(address, start);
  *end = '\n';
  out.advance(static_cast<std::size_t>(end - start) + 1);
}

}  // namespace

// Walks the range in runs that end where the last byte reaches ff or at the end of the range,
// whichever is first. An IPv4-mapped address instead starts one run over all the mapped addresses
// left in the range.
void writeAddresses(Interval6 range, Output& out) {
  // Addresses that differ only in their last byte share the text of every
  // group but the last, whose zero or not decides where "::" goes: when the
  // last group is not zero, the text is that lead and the group's digits.
  // The last group's first byte, when not zero, joins the lead; the one
  // address whose last group is zero is written whole, and the IPv4-mapped
  // ones as dotted quads.
  static constexpr std::array<HexByte, 256> kTwoDigits = hexBytes(false);
  static constexpr std::array<HexByte, 256> kShortest = hexBytes(true);
  constexpr std::size_t kLead = 48;  // room for any lead, copied whole
  Ipv6 at = range.first;
  for (;;) {
    const std::uint64_t base = at.low() & ~std::uint64_t{0xFF};
    Ipv6 runEnd = std::min(range.last, Ipv6(at.high(), base | 0xFFU));
    if (const std::optional<Ipv4> mapped = mappedIpv4(at)) {
      // The mapped addresses of the range, as IPv4 ones after "::ffff:".
      runEnd = std::min(range.last, mapToIpv6(Ipv4(0xFFFFFFFFU)));
      // The mapped block starts on a multiple of 256, so no ordinary run crosses into it. Both
      // ends of this run are mapped, which is what makes reading the second optional sound.
      writeQuads<32>({*mapped, *mappedIpv4(runEnd)}, "::ffff:", out);
    } else {
      std::size_t byte = at.low() & 0xFFU;
      const std::size_t stop = runEnd.low() & 0xFFU;
      // Tells whether the last group needs more than two digits: then its last byte must keep a
      // leading zero, as in "1205", while "5" alone must not have one.
      const bool highByte = ((base >> 8U) & 0xFFU) != 0;
      if (!highByte && byte == 0) {
        writeOne(at, out);
        ++byte;
      }
      // If the run held only the address whose last group is zero, byte is now 1 and stop 0, and
      // nothing is left to write.
      if (byte <= stop) {
        std::array<char, kLead> lead{};
        // Setting the last bit keeps the last group from being zero, so "::" falls where it does
        // for the other lines. The digits of that 1 are then cut off: "2001:db8::1201" loses two
        // and leaves "2001:db8::12", "2001:db8::1" loses one.
        const char* const leadEnd = formatTo(Ipv6(at.high(), base | 1U), lead.data());
        const auto leadSize =
            static_cast<std::size_t>(leadEnd - lead.data()) - (highByte ? 2U : 1U);
        const std::array<HexByte, 256>& digits = highByte ? kTwoDigits : kShortest;
        // Each line needs the lead, two digits at most and a newline; kLead more covers the
        // whole-array copy on the last line. A full run with a 12-byte lead asks for 256 * 15 + 48
        // = 3888 bytes.
        char* const start = out.room((stop - byte + 1) * (leadSize + 3) + kLead);
        char* line = start;
        for (; byte <= stop; ++byte) {
          std::memcpy(line, lead.data(), kLead);
          line += leadSize;
          const HexByte& hex = digits[byte];
          std::memcpy(line, hex.text.data(), hex.text.size());
          line += hex.size + 1;
        }
        out.advance(static_cast<std::size_t>(line - start));
      }
    }
    // The end is tested before stepping on, since a range that ends at the highest IPv6 address
    // has no next one and would wrap round to "::".
    if (runEnd == range.last) return;
    const std::uint64_t low = runEnd.low() + 1;
    // A low half that wrapped to 0 carries into the high half: after 2001:db8::ffff:ffff:ffff:ffff
    // comes 2001:db8:0:1::.
    at = Ipv6(low == 0 ? runEnd.high() + 1 : runEnd.high(), low);
  }
}

}  // namespace quarvel::cli
