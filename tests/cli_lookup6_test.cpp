// Tests of check and info on IPv6 texts: the text pinned on a table of
// cases, check's readings held to their peers (glibc's inet_pton and
// inet_ntop in-process, Node's URL parser, Python's ipaddress) over random
// texts, and info's spaces held to a slow walk over every address.

#include "support/ipv6_model.hpp"
#include "support/run_cli.hpp"

#include <quarvel/quarvel.hpp>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using nlohmann::json;
using test_support::Outcome;
using test_support::runCli;
using test_support::runProcess;

struct Case {
  std::vector<std::string> args;
  std::string out;
  int status;
};

// Stderr must be empty even where the status is 1 or 3: check reports a refused text as part of
// its answer on stdout. The output is compared whole, so the width of the labels and the order of
// the lines are pinned too.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const Outcome run = runCli(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
  }
}

TEST(CliCheck6, ShowsEveryReaderAndTheIpv4Inside) {
  // In the Teredo case the server is 4136:e378 read as bytes, 65.54.227.120. The client is stored
  // with its bits inverted: 3fff:fdd2 becomes c000:022d, which is 192.0.2.45.
  expectCases({
      {{"check", "::ffff:127.0.0.1"},
       "\"::ffff:127.0.0.1\"\n"
       "  IPv6:      ::ffff:127.0.0.1\n"
       "  canonical: yes\n"
       "  inet_pton: ::ffff:127.0.0.1\n"
       "  URL:       [::ffff:7f00:1]\n"
       "  carries:   127.0.0.1 (IPv4-mapped): loopback, not globally reachable\n",
       0},
      {{"check", "64:FF9B::7F00:1"},
       "\"64:FF9B::7F00:1\"\n"
       "  IPv6:      64:ff9b::7f00:1\n"
       "  canonical: no: RFC 5952 writes 64:ff9b::7f00:1\n"
       "  inet_pton: 64:ff9b::7f00:1\n"
       "  URL:       [64:ff9b::7f00:1]\n"
       "  carries:   127.0.0.1 (NAT64): loopback, not globally reachable\n",
       3},
      {{"check", "[::1]"},
       "\"[::1]\"\n"
       "  IPv6:      refused: not an IPv6 address: \"[::1]\" (brackets are not allowed here)\n"
       "  canonical: no: RFC 5952 writes ::1\n"
       "  inet_pton: refused: not an IPv6 address: \"[::1]\" (brackets are not allowed here)\n"
       "  URL:       [::1]\n",
       3},
      {{"check", "fe80::1%eth0"},
       "\"fe80::1%eth0\"\n"
       "  IPv6:      fe80::1\n"
       "  zone:      eth0\n"
       "  canonical: yes\n"
       "  inet_pton: refused: not an IPv6 address: \"fe80::1%eth0\" (a zone \"%eth0\" is not "
       "allowed here)\n"
       "  URL:       refused: not an IPv6 address: \"fe80::1%eth0\" (a zone \"%eth0\" is not "
       "allowed here)\n",
       3},
      {{"check", "::7f00:1"},
       "\"::7f00:1\"\n"
       "  IPv6:      ::7f00:1\n"
       "  canonical: yes\n"
       "  inet_pton: ::127.0.0.1\n"
       "  URL:       [::7f00:1]\n"
       "  carries:   127.0.0.1 (IPv4-compatible, deprecated): loopback, not globally reachable\n",
       0},
      {{"check", "2001:0:4136:e378:8000:63bf:3fff:fdd2"},
       "\"2001:0:4136:e378:8000:63bf:3fff:fdd2\"\n"
       "  IPv6:      2001:0:4136:e378:8000:63bf:3fff:fdd2\n"
       "  canonical: yes\n"
       "  inet_pton: 2001:0:4136:e378:8000:63bf:3fff:fdd2\n"
       "  URL:       [2001:0:4136:e378:8000:63bf:3fff:fdd2]\n"
       "  carries:   65.54.227.120 (Teredo server): globally reachable\n"
       "  carries:   192.0.2.45 (Teredo client): documentation, not globally reachable\n",
       0},
      {{"check", "[::1"},
       "\"[::1\"\n"
       "  IPv6:      refused: not an IPv6 address: \"[::1\" (brackets are not allowed here)\n"
       "  inet_pton: refused: not an IPv6 address: \"[::1\" (brackets are not allowed here)\n"
       "  URL:       refused: not a URL host: \"[::1\" (no closing \"]\")\n",
       1},
  });
}

// Exit statuses as for IPv4 texts: 1 when some text no reader takes, else 3
// when some text is not canonical or some reader refuses it, else 0.
TEST(CliCheck6, ExitStatuses) {
  // One text decides for the whole command, wherever it stands: "1::2::3" gives 1 though the text
  // after it alone would give 3. 2001:db8:0::1 is a valid address but leaves a zero group outside
  // the "::", so it is not canonical. IPv4 and IPv6 texts may be mixed.
  const std::vector<std::pair<std::vector<std::string>, int>> statuses = {
      {{"::1", "2001:db8::1", "1.2.3.4"}, 0},
      {{"::1", "2001:DB8::1"}, 3},
      {{"::1", "2001:db8:0::1"}, 3},
      {{"fe80::1%eth0"}, 3},
      {{"[2001:db8::1]"}, 3},
      {{"1::2::3", "2001:DB8::1"}, 1},
      {{"::1", "1.2.3.256"}, 1},
      {{"::1", "010.1.1.1"}, 3},
  };
  for (const auto& [operands, status] : statuses) {
    std::vector<std::string> command = {"check"};
    command.insert(command.end(), operands.begin(), operands.end());
    EXPECT_EQ(runCli(command).status, status) << operands.back();
  }
}

// texts6 returns texts of every shape the IPv6 texts make, with addresses
// that carry IPv4 addresses of the IPv4 registry's rows and near them.
[[nodiscard]] std::vector<std::string> texts6() {
  std::vector<std::string> texts;
  support::Ipv6Texts random(2106);
  // Draws without a ':' or '[' are dropped and not replaced, so the number of texts is at most
  // 1500 here, and callers take the size from the vector.
  for (int i = 0; i < 1500; ++i) {
    // check reads a text as IPv6 only when it has a ':' or a '['.
    if (std::string text = random.next(); text.find_first_of(":[") != std::string::npos) {
      texts.push_back(std::move(text));
    }
  }
  std::vector<Ipv4> inside = {Ipv4(127, 0, 0, 1), Ipv4(8, 8, 8, 8), Ipv4(0, 0, 0, 0),
                              Ipv4(255, 255, 255, 255)};
  // The first and last address of each row are where a wrong block length would show in how the
  // IPv4 address inside is classified.
  for (const SpecialPurposeRow& row : specialPurposeRows()) {
    inside.push_back(row.block.network());
    inside.push_back(row.block.last());
  }
  std::mt19937 pick(21);
  for (const Ipv4 address : inside) {
    // The value is widened to 64 bits because the shift by 16 below needs 48 of them.
    const auto v = std::uint64_t{address.value()};
    texts.push_back(toString(mapToIpv6(address)));
    texts.push_back(toString(mapToNat64(address)));
    texts.push_back(toString(Ipv6((0x2002ULL << 48U) | (v << 16U), pick())));
    texts.push_back(toString(
        Ipv6((0x20010000ULL << 32U) | v, (std::uint64_t{pick()} << 32U) | (~v & 0xFFFFFFFFU))));
    texts.push_back(toString(Ipv6(0, v)));
  }
  return texts;
}

// One process answers for the whole list, and the entry at index i belongs to the text at index i.
// The "--" keeps a text that starts with a dash from being taken as an option. The exit status is
// not checked, since the lists hold texts that are refused. The checks are EXPECT because gtest's
// ASSERT macros need a function that returns void.
[[nodiscard]] json checkJson(const std::vector<std::string>& texts) {
  std::vector<std::string> args = {"check", "--json", "--"};
  args.insert(args.end(), texts.begin(), texts.end());
  const Outcome run = runCli(args);
  const json document = json::parse(run.out);
  EXPECT_EQ(document["texts"].size(), texts.size());
  for (const json& shown : document["texts"]) EXPECT_EQ(shown.value("family", ""), "IPv6") << shown;
  return document["texts"];
}

// A reader that refuses a text has no "address" in the document. The word "refused" takes its
// place, the same word the peers' answers use, so that a refusal compares like an address.
[[nodiscard]] std::string reading(const json& shown) {
  return shown.contains("address") ? shown["address"].get<std::string>() : "refused";
}

// glibc runs in-process: inet_pton reads the text, inet_ntop writes it.
TEST(CliCheck6, InetPtonReadingIsGlibcs) {
  std::vector<std::string> texts = texts6();
  // A NUL byte ends the text for glibc: it cannot be passed on a command line.
  std::erase_if(texts, [](const std::string& t) { return t.find('\0') != std::string::npos; });
  const json shown = checkJson(texts);
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::array<unsigned char, 16> bytes{};
    std::string glibc = "refused";
    // inet_pton returns 1 only for a text it takes. Writing the bytes back with inet_ntop compares
    // the value and glibc's own spelling at once, such as the dotted tail of ::127.0.0.1.
    if (inet_pton(AF_INET6, texts[i].c_str(), bytes.data()) == 1) {
      std::array<char, INET6_ADDRSTRLEN> out{};
      ASSERT_NE(inet_ntop(AF_INET6, bytes.data(), out.data(), out.size()), nullptr);
      glibc = out.data();
      ++accepted;
    }
    EXPECT_EQ(reading(shown[i]["readings"]["inetPton"]), glibc) << texts[i];
  }
  // These bounds keep the test from passing on one kind of text alone: more than a quarter must be
  // accepted, and at least one refused.
  EXPECT_GT(accepted, texts.size() / 4);
  EXPECT_LT(accepted, texts.size());
}

// A URL's host parser, through one node process: each text is the host
// inside brackets (as written when it has them).
TEST(CliCheck6, UrlReadingIsNodes) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  std::vector<std::string> texts = texts6();
  // The URL parser drops tabs and newlines from the whole URL, and "/?#\@"
  // end the host or the user part before the host parser sees it.
  std::erase_if(texts, [](const std::string& t) {
    // The length 9 is given because the last character is a NUL, where a plain C string would end.
    // Newlines would also break the exchange with node, which is one text a line. Bytes above 0x7F
    // go too, since the script reads each as a character of its own.
    return t.find_first_of(std::string("\t\n\r/?#\\@\0", 9)) != std::string::npos ||
           std::any_of(t.begin(), t.end(), [](char c) { return (c & 0x80) != 0; });
  });
  // These go in after the filter, to be sure of the bracket forms: a good pair, one left open, a
  // zone, a double pair and an empty one.
  texts.insert(texts.end(), {"[::1]", "[::1", "[fe80::1%25eth0]", "[[::1]]", "[]"});
  std::string input;
  for (const std::string& text : texts) input += text + "\n";
  // The last split piece is the empty one after the final newline, so slice drops it. One line is
  // printed for each text, refused or not, which keeps the answers in step with the questions.
  const char* script =
      "const lines = require('fs').readFileSync(0, 'latin1').split('\\n').slice(0, -1);"
      "for (const t of lines) { const h = t.startsWith('[') ? t : '[' + t + ']';"
      "  let out; try { out = new URL('http://' + h + '/').hostname; } catch (e) { out = "
      "'refused'; }"
      "  console.log(out); }";
  const Outcome node = runProcess({"node", "-e", script}, input);
  ASSERT_EQ(node.status, 0) << node.err;
  std::istringstream lines(node.out);
  const json shown = checkJson(texts);
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string want;
    ASSERT_TRUE(std::getline(lines, want)) << "node answered " << i << " texts";
    const std::string got = reading(shown[i]["readings"]["url"]);
    // Node's hostname keeps the brackets around an IPv6 address, while the document holds the bare
    // address, so they are added before comparing.
    EXPECT_EQ(got == "refused" ? got : "[" + got + "]", want) << texts[i];
    accepted += want != "refused" ? 1U : 0U;
  }
  EXPECT_GT(accepted, texts.size() / 4);
}

// Python's ipaddress over the same texts: the address it reads (3.11 writes
// ::ffff:0:0/96 in hex, as a URL does, where RFC 5952 writes a dotted quad),
// the IPv4 address inside (mapped, 6to4, Teredo) and how that address is
// classified, for the questions both ask alike: loopback, link-local,
// multicast, unspecified, globally reachable. Python's is_private is not
// private-use (it holds every block that is not global), and it has no
// NAT64 or IPv4-compatible reading.
TEST(CliCheck6, AddressesAndWhatTheyCarryArePythons) {
  if (runProcess({"python3", "-c", ""}).status != 0) GTEST_SKIP() << "no python3";
  std::vector<std::string> texts = texts6();
  // Line ends would shift the answers, as Python's text input also turns "\r" into a line end.
  // Zones and brackets are left out because ipaddress does not treat them as the library does. The
  // length 6 again keeps the NUL in the set.
  std::erase_if(texts, [](const std::string& t) {
    return t.find_first_of(std::string("\n\r%[]\0", 6)) != std::string::npos ||
           std::any_of(t.begin(), t.end(), [](char c) { return (c & 0x80) != 0; });
  });
  std::string input;
  for (const std::string& text : texts) input += text + "\n";
  const char* script = R"(
import ipaddress, sys
# Python 3.11's table of non-global addresses lags the registry in two blocks:
# it takes 192.0.0.8 and 192.0.0.11-169 and 172-255 (of 192.0.0.0/24, not globally
# reachable) and 192.88.99.2 (the 6a44 relay) for global.
lagging = [ipaddress.IPv4Network('192.0.0.0/24'), ipaddress.IPv4Network('192.88.99.0/24')]
def kinds(a):
    words = [k for k, v in (('loopback', a.is_loopback), ('link-local', a.is_link_local),
        ('multicast', a.is_multicast), ('unspecified', a.is_unspecified)) if v]
    if not any(a in n for n in lagging): words.append('global' if a.is_global else 'local')
    return ' '.join(words)
for line in sys.stdin.read().split('\n')[:-1]:
    try:
        a = ipaddress.IPv6Address(line)
    except ValueError:
        print('refused'); continue
    inside = []
    if a.ipv4_mapped: inside.append(('IPv4-mapped', a.ipv4_mapped))
    if a.sixtofour: inside.append(('6to4', a.sixtofour))
    if a.teredo: inside += [('Teredo server', a.teredo[0]), ('Teredo client', a.teredo[1])]
    print(str(a) + ''.join('|%s %s %s' % (how, v4, kinds(v4)) for how, v4 in inside))
)";
  const Outcome python = runProcess({"python3", "-c", script}, input);
  ASSERT_EQ(python.status, 0) << python.err;
  std::istringstream lines(python.out);
  const json shown = checkJson(texts);
  std::size_t carrying = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    std::string want;
    ASSERT_TRUE(std::getline(lines, want));
    const json& got = shown[i];
    // The library reading decides which texts are addresses. What it refuses Python must refuse,
    // and the reverse shows up below as a mismatch with "refused".
    if (!got["readings"]["library"].contains("address")) {
      EXPECT_EQ(want, "refused");
      continue;
    }
    // The string starts from the URL reading, whose hex form is also Python's. The library's own
    // spelling must be the same, save for mapped addresses, where it writes a dotted quad.
    std::string mine = reading(got["readings"]["url"]);
    const Ipv6 address = parseIpv6(got["address"].get<std::string>());
    if (!mappedIpv4(address)) {
      EXPECT_EQ(got["address"], mine);
    }
    for (const json& carried : got["carries"]) {
      const std::string how = carried["how"];
      // Python has no NAT64 or IPv4-compatible reading.
      if (how == "NAT64" || how.starts_with("IPv4-compatible")) continue;
      std::string kinds;
      // Just the four names that Python can also answer are kept; a kind such as documentation
      // would have nothing to match.
      for (const json& kind : carried["kinds"]) {
        const std::string name = kind;
        if (name == "loopback" || name == "link-local" || name == "multicast" ||
            name == "unspecified") {
          kinds += (kinds.empty() ? "" : " ") + name;
        }
      }
      const Ipv4 inside = parseIpv4(carried["address"].get<std::string>());
      // In these two blocks neither side adds "global" or "local", so the rest of the line can
      // still be compared. The script's lagging list must name the same blocks.
      if (!parsePrefix("192.0.0.0/24").contains(inside) &&
          !parsePrefix("192.88.99.0/24").contains(inside)) {
        kinds += std::string(kinds.empty() ? "" : " ") +
                 (carried["globallyReachable"] == true ? "global" : "local");
      }
      mine += "|" + how + " " + carried["address"].get<std::string>() + " " + kinds;
      ++carrying;
    }
    EXPECT_EQ(mine, want);
  }
  // Texts that carry nothing match easily, so the test also asks that more than 100 carried
  // addresses were compared.
  EXPECT_GT(carrying, 100U);
}

// 2001::1 lies in two rows, listed with the longer prefix first, and that row gives the space and
// the reachability. ff02::1 lies in no row and still has a space and a kind. The block ::/127
// holds :: and ::1, so its spaces come in address order, while its rows put ::1/128 first.
TEST(CliInfo6, ShowsTheIpv6Rows) {
  expectCases({
      {{"info", "2001::1"},
       "Address:            2001::1\n"
       "Address space:      TEREDO (RFC 4380; RFC 8190)\n"
       "Globally reachable: N/A\n"
       "Kinds:              none\n"
       "Registry rows:      2\n"
       "  2001::/32: TEREDO (RFC 4380; RFC 8190), allocated 2006-01\n"
       "    source True, destination True, forwardable True, globally reachable N/A, reserved by "
       "protocol False\n"
       "  2001::/23: IETF Protocol Assignments (RFC 2928), allocated 2000-09\n"
       "    source False, destination False, forwardable False, globally reachable False, "
       "reserved by protocol False\n",
       0},
      {{"info", "FF02::1"},
       "Address:            ff02::1\n"
       "Address space:      Multicast (RFC 4291)\n"
       "Globally reachable: yes\n"
       "Kinds:              multicast\n"
       "Registry rows:      none\n",
       0},
      {{"info", "::/127"},
       "Block:              ::/127\n"
       "Address space:      several: the block spans 2 spaces\n"
       "  Unspecified Address (RFC 4291)\n"
       "  Loopback Address (RFC 4291)\n"
       "Registry rows:      2\n"
       "  ::1/128: Loopback Address (RFC 4291), allocated 2006-02\n"
       "    source False, destination False, forwardable False, globally reachable False, "
       "reserved by protocol True\n"
       "  ::/128: Unspecified Address (RFC 4291), allocated 2006-02\n"
       "    source True, destination False, forwardable False, globally reachable False, "
       "reserved by protocol True\n",
       0},
  });
  // A block with host bits set is refused here, unlike in the list commands, and the message
  // offers the block that was probably meant.
  const Outcome bad = runCli({"info", "2001:db8::1/32"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "quarvel: not a CIDR block: \"2001:db8::1/32\" (host bits set; the block is "
            "2001:db8::/32)\n");
  EXPECT_EQ(runCli({"info", "1::2::3"}).err,
            "quarvel: not an IPv6 address: \"1::2::3\" (two \"::\")\n");
}

// spacesByWalk is the slow model of a block's spaces: every address asked,
// in order, each space kept once.
[[nodiscard]] std::vector<std::string> spacesByWalk(Prefix6 block) {
  std::vector<std::string> spaces;
  // The test for the last address comes after the work and before the step. The last address is
  // thus included, and nextAddress is not asked for one past the end, which for a block at the top
  // of the space does not exist.
  for (Ipv6 at = block.network();; at = *nextAddress(at)) {
    std::string space = toString(addressSpace(at));
    if (std::find(spaces.begin(), spaces.end(), space) == spaces.end()) spaces.push_back(space);
    if (at == block.last()) break;
  }
  return spaces;
}

// Small blocks astride each row's edges, walked address by address; the
// address's rows and flags are the library's.
TEST(CliInfo6, SpacesAndRowsAreTheRegistrys) {
  std::vector<Prefix6> blocks;
  for (const SpecialPurposeRow6& row : specialPurposeRows6()) {
    // The lengths give blocks of 256, 4 and 1 addresses, small enough to walk. Around a row's edge
    // the larger ones can hold addresses from both sides, and the /128 holds the edge alone.
    for (const int length : {120, 126, 128}) {
      blocks.push_back(Prefix6::containing(row.block.network(), length));
      blocks.push_back(Prefix6::containing(row.block.last(), length));
      // The neighbours are optional: the row ::/128 has no address before it, and a row that ends
      // at the top of the space has none after it.
      if (const auto after = nextAddress(row.block.last())) {
        blocks.push_back(Prefix6::containing(*after, length));
      }
      if (const auto before = previousAddress(row.block.network())) {
        blocks.push_back(Prefix6::containing(*before, length));
      }
    }
  }
  std::size_t several = 0;
  for (const Prefix6 block : blocks) {
    SCOPED_TRACE(toString(block));
    const json got = json::parse(runCli({"info", "--json", toString(block)}).out);
    const std::vector<std::string> want = spacesByWalk(block);
    EXPECT_EQ(got["spaces"].get<std::vector<std::string>>(), want);
    // A block in a single space names it; with more than one the field is null, and "spaces" has
    // the list in address order.
    EXPECT_EQ(got["addressSpace"], want.size() == 1 ? json(want.front()) : json(nullptr));
    std::vector<std::string> rows;
    for (const SpecialPurposeRow6& row : rowsOverlapping(block))
      rows.push_back(toString(row.block));
    std::vector<std::string> shown;
    for (const json& row : got["rows"]) shown.push_back(row["block"]);
    EXPECT_EQ(shown, rows);
    // Every row that holds an address of the block, and no other.
    std::size_t holding = 0;
    for (const SpecialPurposeRow6& row : specialPurposeRows6()) {
      bool holds = false;
      for (Ipv6 at = block.network(); !holds; at = *nextAddress(at)) {
        holds = row.block.contains(at);
        if (at == block.last()) break;
      }
      holding += holds ? 1U : 0U;
    }
    EXPECT_EQ(holding, rows.size());
    several += want.size() > 1 ? 1U : 0U;
  }
  // Without this the test could pass on blocks that each lie in a single space, and the null case
  // would go untested.
  EXPECT_GT(several, 10U);
  for (const Prefix6 block : blocks) {
    const Ipv6 address = block.network();
    const json got = json::parse(runCli({"info", "--json", toString(address)}).out);
    EXPECT_EQ(got["addressSpace"], toString(addressSpace(address))) << toString(address);
    // The flag has three outcomes and JSON shows them as null, true and false, so "not applicable"
    // cannot be mistaken for "no".
    const Flag flag = globalReachability(address);
    EXPECT_EQ(got["globallyReachable"],
              flag == Flag::notApplicable ? json(nullptr) : json(flag == Flag::yes));
    EXPECT_EQ(got["rows"].size(), rowsHolding(address).size());
  }
}

}  // namespace
}  // namespace quarvel
