// Tests of the quarvel calculator: each runs the built executable on a
// command line (and standard input) and checks its standard output, its
// standard error and its exit status. The report and the listings are held
// equal to the library's own answers on random inputs, with --json parsed
// back; fixed examples pin the text layout.

#include "support/run_cli.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarvel {
namespace {

using nlohmann::json;

using test_support::Faults;
using test_support::Outcome;
using test_support::runCli;

// The report's layout, pinned on two examples worked out by hand.
TEST(CliReport, ShowsEveryItemAligned) {
  const Outcome run = runCli({"192.168.1.77/24"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Address:       192.168.1.77\n"
            "Address space: Private-Use (RFC 1918)\n"
            "Netmask:       255.255.255.0 = /24\n"
            "Wildcard:      0.0.0.255\n"
            "Network:       192.168.1.0\n"
            "Broadcast:     192.168.1.255\n"
            "Next network:  192.168.2.0\n"
            "Addresses:     256\n"
            "Hosts:         254 (192.168.1.1 - 192.168.1.254)\n"
            "Reverse name:  77.1.168.192.in-addr.arpa\n"
            "Address bits:  11000000.10101000.00000001|01001101\n"
            "Netmask bits:  11111111.11111111.11111111|00000000\n"
            "Network bits:  11000000.10101000.00000001|00000000\n");
}

TEST(CliReport, NamesANonContiguousMaskAndMarksNoBoundary) {
  const Outcome run = runCli({"10.1.2.3", "255.0.255.0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Address:       10.1.2.3\n"
            "Address space: Private-Use (RFC 1918)\n"
            "Netmask:       255.0.255.0 (non-contiguous)\n"
            "Wildcard:      0.255.0.255\n"
            "Network:       10.0.2.0\n"
            "Broadcast:     10.1.2.255\n"
            "Next network:  10.1.3.0\n"
            "Addresses:     65792\n"
            "Mask matches:  65536 addresses\n"
            "Hosts:         65790 (10.0.2.1 - 10.1.2.254)\n"
            "Reverse name:  3.2.1.10.in-addr.arpa\n"
            "Address bits:  00001010.00000001.00000010.00000011\n"
            "Netmask bits:  11111111.00000000.11111111.00000000\n"
            "Network bits:  00001010.00000000.00000010.00000000\n");
}

TEST(CliReport, MarksTheBoundaryInsideAnOctetAndAtTheEnds) {
  const Outcome mid = runCli({"10.1.2.3/20"});
  EXPECT_NE(mid.out.find("Netmask bits:  11111111.11111111.1111|0000.00000000\n"),
            std::string::npos)
      << mid.out;
  const Outcome all = runCli({"10.1.2.3/0"});
  EXPECT_NE(all.out.find("Netmask bits:  |00000000.00000000.00000000.00000000\n"),
            std::string::npos)
      << all.out;
  const Outcome one = runCli({"10.1.2.3/32"});
  EXPECT_NE(one.out.find("Netmask bits:  11111111.11111111.11111111.11111111|\n"),
            std::string::npos)
      << one.out;
}

// The last network has no next network; everything else is still reported.
TEST(CliReport, TheLastNetworkHasNoNextNetwork) {
  const Outcome run = runCli({"255.255.255.7/24"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Broadcast:     255.255.255.255\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Next network:  none: this is the last network\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Hosts:         254 (255.255.255.1 - 255.255.255.254)\n"),
            std::string::npos)
      << run.out;

  const json whole = json::parse(runCli({"--json", "1.2.3.4/0"}).out);
  EXPECT_TRUE(whole["nextNetwork"].is_null());
  EXPECT_EQ(whole["addresses"], 4294967296u);
  EXPECT_EQ(whole["hosts"]["count"], 4294967294u);
  EXPECT_EQ(whole["broadcast"], "255.255.255.255");
}

// Every way of writing the same target gives the same report, in canonical text.
TEST(CliReport, AllSpellingsOfATargetAgree) {
  const Outcome want = runCli({"192.168.1.77/24"});
  ASSERT_EQ(want.status, 0);
  const std::vector<std::vector<std::string>> spellings = {
      {"192.168.1.77", "255.255.255.0"},
      {"192.168.1.77/255.255.255.0"},
      {"192.168.001.077/24"},
      {"0xC0.168.(1). 77", "0xff.255.255.0o0"},
      {"192.168.1.77/024/"},  // not a prefix: the mask text "024/" is refused below
  };
  // The text API's reading takes them all; the strict one only the first two.
  for (std::size_t i = 0; i + 1 < spellings.size(); ++i) {
    std::vector<std::string> textApi = spellings[i];
    textApi.insert(textApi.begin(), "--text-api");
    const Outcome run = runCli(textApi);
    EXPECT_EQ(run.status, 0) << spellings[i][0];
    EXPECT_EQ(run.out, want.out) << spellings[i][0];
    EXPECT_EQ(runCli(spellings[i]).status, i < 2 ? 0 : 1) << spellings[i][0];
  }
  std::vector<std::string> last = spellings.back();
  last.insert(last.begin(), "--text-api");
  EXPECT_EQ(runCli(last).err, "quarvel: 024/ NOT A SUBNETMASK VEK\n");
}

// maskOfLength builds the dotted mask of p leading ones the slow way: the
// bits one by one, then each octet summed from its bits.
[[nodiscard]] std::string maskOfLength(int p) {
  std::string text;
  for (int octet = 0; octet < 4; ++octet) {
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) value = value * 2 + (octet * 8 + bit < p ? 1 : 0);
    if (octet > 0) text += '.';
    text += std::to_string(value);
  }
  return text;
}

[[nodiscard]] std::string dottedOf(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." +
         std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
}

[[nodiscard]] json spanOf(const AddressRange& range) {
  if (range.empty()) return {{"count", 0}, {"first", nullptr}, {"last", nullptr}};
  return {{"count", range.size()},
          {"first", range.front().getLogIp()},
          {"last", range.back().getLogIp()}};
}

// flipped returns a bit string with every bit inverted.
[[nodiscard]] std::string flipped(std::string bits) {
  for (char& bit : bits) bit = bit == '1' ? '0' : '1';
  return bits;
}

// expectReportMatchesLibrary holds the --json report equal to what the
// library answers for the same address and mask; the hosts follow RFC 3021
// (a network of one or two addresses is all hosts).
void expectReportMatchesLibrary(const json& got, const LogIp& address, const SubnetMask& mask,
                                std::optional<int> prefix) {
  const AddressRange all = allInSubnet(address, mask);
  const std::string maskBits = readSubnetMask(mask).getBinary();
  EXPECT_EQ(got["address"], address.getLogIp());
  EXPECT_EQ(got["addressSpace"], toString(addressSpace(toIpv4(address))));
  EXPECT_EQ(got["netmask"], mask.getSubnetMask());
  EXPECT_EQ(got["prefix"], prefix ? json(*prefix) : json(nullptr));
  EXPECT_EQ(got["contiguous"], prefix.has_value());
  EXPECT_EQ(got["wildcard"], showOctets(mkBinary(flipped(maskBits))));
  EXPECT_EQ(got["network"], network(address, mask).getLogIp());
  EXPECT_EQ(got["broadcast"], broadcast(address, mask).getLogIp());
  EXPECT_EQ(got["addresses"], all.size());
  const auto zeros = static_cast<unsigned>(std::count(maskBits.begin(), maskBits.end(), '0'));
  EXPECT_EQ(got["maskMatches"], prefix ? json(nullptr) : json(std::uint64_t{1} << zeros));
  // Ones only at the end (and some of each): a wildcard for the inverted mask.
  const std::size_t firstOne = maskBits.find('1');
  const bool wildcard = firstOne != std::string::npos && firstOne > 0 &&
                        maskBits.find('0', firstOne) == std::string::npos;
  EXPECT_EQ(got["likelyMask"], wildcard ? got["wildcard"] : json(nullptr));
  EXPECT_EQ(got["hosts"], all.size() <= 2 ? spanOf(all) : spanOf(hosts(address, mask)));
  if (all.back().getLogIp() == "255.255.255.255") {
    EXPECT_TRUE(got["nextNetwork"].is_null());
  } else {
    EXPECT_EQ(got["nextNetwork"], nextNetwork(address, mask).getLogIp());
  }
  EXPECT_EQ(got["bits"]["address"], readLogIp(address).getBinary());
  EXPECT_EQ(got["bits"]["netmask"], maskBits);
  EXPECT_EQ(got["bits"]["network"], readLogIp(network(address, mask)).getBinary());
}

// Every prefix length becomes the right mask, and the report is the library's.
TEST(CliReport, EveryPrefixLengthMatchesTheLibrary) {
  std::mt19937 random(20240605);
  for (int p = 0; p <= 32; ++p) {
    const std::string address = dottedOf(static_cast<std::uint32_t>(random()));
    const Outcome run = runCli({"--json", address + "/" + std::to_string(p)});
    ASSERT_EQ(run.status, 0) << address << "/" << p << ": " << run.err;
    SCOPED_TRACE(address + "/" + std::to_string(p));
    expectReportMatchesLibrary(json::parse(run.out), mkLogIp(address),
                               mkSubnetMask(maskOfLength(p)), p);
  }
}

// Random masks, mostly non-contiguous, are used bit by bit as the library does.
TEST(CliReport, RandomMasksMatchTheLibrary) {
  std::mt19937 random(7);
  for (int i = 0; i < 24; ++i) {
    const std::string address = dottedOf(static_cast<std::uint32_t>(random()));
    // Ones high up keep the networks small enough to be quick to count.
    const std::uint32_t maskValue = 0xFFFF0000u | static_cast<std::uint32_t>(random() & 0xFFFFu);
    const std::string mask = dottedOf(maskValue);
    const Outcome run = runCli({address, mask, "--json"});
    ASSERT_EQ(run.status, 0) << address << " " << mask << ": " << run.err;
    SCOPED_TRACE(address + " " + mask);
    std::optional<int> prefix;
    for (int p = 0; p <= 32; ++p) {
      if (maskOfLength(p) == mask) prefix = p;
    }
    expectReportMatchesLibrary(json::parse(run.out), mkLogIp(address), mkSubnetMask(mask), prefix);
  }
}

struct Refusal {
  std::vector<std::string> args;
  std::string input;
  std::string wantErr;  // the library's exact message after "quarvel: "
};

// Input the library's text API refuses, read with --text-api: status 1, its
// exact message, nothing on stdout.
TEST(CliErrors, InputTheLibraryRefusesExitsWithOne) {
  const std::string notAnInteger = "could not read the text as an integer";
  const std::vector<Refusal> table = {
      {{"x.1.2.3/24"}, "", notAnInteger},           // a part that is no integer
      {{"1.2.3.-4/24"}, "", "qwer"},                // a part below zero
      {{"1.2.3.4", "255.255.255.-1"}, "", "qwer"},  // a mask part below zero
      {{"1.2.3/24"}, "", "stfu vek"},               // an address of three parts
      {{"", ""}, "", "stfu vek"},                   // the empty address
      {{"1.2.3.256/24"}, "", "stfu vek"},           // 40 address bits: no successor
      {{"1.2.3.4", "255.255.255"}, "", "255.255.255 NOT A SUBNETMASK VEK"},  // three mask parts
      {{"1.2.3.4", ""}, "", " NOT A SUBNETMASK VEK"},                        // the empty mask
      {{"1.2.3.4/33"}, "", "33 NOT A SUBNETMASK VEK"},  // no prefix length: taken as a mask text
      {{"1.2.3.4/a.b.c.d"}, "", notAnInteger},          // a mask text after '/'
      {{"hosts", "1.2.3.4.5/24"}, "", "stfu vek"},      // five address parts
      {{"all", "1.2.3.4", "0x.0.0.0"}, "", notAnInteger},
      {{"summarize", "1.2.3.256", "1.2.3.1"}, "", "stfu vek"},  // more than 32 bits agree
      {{"summarize", "1.2.3.4", "1.2.3"}, "", "stfu vek"},      // an address of three parts
      {{"summarize", "-"}, "0.0.0.0\nx.1.1.1\n128.0.0.0\n", notAnInteger},  // read before the stop
      {{"summarize", "-"}, "10.0.0.1\n\n", "stfu vek"},  // an empty line is no address
  };
  for (const Refusal& row : table) {
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), "--text-api");
    const Outcome run = runCli(args, row.input);
    SCOPED_TRACE(row.args.back());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quarvel: " + row.wantErr + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// addressMessage returns the library's strict message for a text that is no
// address.
[[nodiscard]] std::string addressMessage(const std::string& text) {
  try {
    (void)parseIpv4(text);
  } catch (const Error& e) {
    return e.message();
  }
  return "(parseIpv4 took " + text + ")";
}

// maskMessage is the same message, about a mask.
[[nodiscard]] std::string maskMessage(const std::string& text) {
  const std::string message = addressMessage(text);
  const std::string what = "not an IPv4 address";
  return message.starts_with(what) ? "not a netmask" + message.substr(what.size()) : message;
}

// By default operands are read strictly, and every refusal names the text
// and the fault: the address reader's own message, or the same about a mask.
TEST(CliErrors, MessagesNameTheTextAndTheFault) {
  const std::vector<Refusal> table = {
      {{"256.1.1.1/24"}, "", "not an IPv4 address: \"256.1.1.1\" (part 1 is above 255)"},
      {{"garbage/24"}, "", addressMessage("garbage")},
      {{"1.2.3.4.5/24"}, "", addressMessage("1.2.3.4.5")},
      {{"1.2.3.-4/24"}, "", addressMessage("1.2.3.-4")},
      {{"010.1.1.1"}, "", addressMessage("010.1.1.1")},  // a leading zero: octal to some readers
      {{""}, "", addressMessage("")},
      {{"1.2.3.4", "255.255.255.256"}, "", maskMessage("255.255.255.256")},
      {{"1.2.3.4/255.255.255"}, "", maskMessage("255.255.255")},
      {{"1.2.3.4/33"}, "", "not a prefix length: \"33\" (is above 32)"},
      {{"1.2.3.4", "024"}, "", "not a prefix length: \"024\" (has a leading zero)"},
      {{"hosts", "1.2.3.4", "255.255.255.256"}, "", maskMessage("255.255.255.256")},
      {{"summarize", "256.1.1.1", "1.1.1.1"}, "", addressMessage("256.1.1.1")},
      {{"summarize", "1.2.3.4", "1.2.3.256"}, "", addressMessage("1.2.3.256")},
      // Standard input names the line; every line is read, not only up to the answer.
      {{"summarize", "-"},
       "0.0.0.0\n128.0.0.0\nx.1.1.1\n",
       "stdin:3: " + addressMessage("x.1.1.1")},
      // Standard input follows the list-file rules: blanks, blank lines and
      // comments are skipped, so input with no address is refused as such.
      {{"summarize", "-"}, "  10.0.0.1 # a\n10.0.0.x\n", "stdin:2: " + addressMessage("10.0.0.x")},
      {{"summarize", "-"}, "", "stdin: no address was read"},
      {{"summarize", "-"}, "\n# nothing\n  \n", "stdin: no address was read"},
  };
  for (const Refusal& row : table) {
    const Outcome run = runCli(row.args, row.input);
    SCOPED_TRACE(row.args.back());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quarvel: " + row.wantErr + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// Texts on standard error cannot steer the terminal: control bytes and
// invalid UTF-8 are escaped, and a long text is cut, in either reading.
TEST(CliErrors, StandardErrorIsSafeForATerminal) {
  const std::string hostile = "x\r\x1b[2K\x07\xff\xc3(ok \xc3\xa9";
  for (const bool textApi : {false, true}) {
    std::vector<std::string> args = {"1.2.3.4", hostile};
    if (textApi) args.insert(args.begin(), "--text-api");
    const Outcome run = runCli(args);
    SCOPED_TRACE(textApi ? "--text-api" : "strict");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("x\\r\\x1b[2K\\x07\\xff\\xc3(ok \xc3\xa9"), std::string::npos)
        << run.err;  // the valid two-byte character stays
    for (const char c : run.err.substr(0, run.err.size() - 1)) {
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << run.err;
    }
    const Outcome huge =
        runCli({textApi ? "--text-api" : "--json", "1.2.3.4", std::string(100'000, '7')});
    EXPECT_EQ(huge.status, 1);
    EXPECT_LT(huge.err.size(), 1100u) << huge.err.substr(0, 300);
    EXPECT_EQ(huge.err.find('\n'), huge.err.size() - 1);
  }
}

struct Misuse {
  std::vector<std::string> args;
  std::string wantErr;  // the first line after "quarvel: "; empty: any one line
};

// A command line that makes no sense: status 2, one line saying why and a
// one-line hint.
TEST(CliErrors, UsageErrorsExitWithTwoAndAHint) {
  const std::string twoMasks = "two masks given: use ADDRESS MASK or ADDRESS/MASK, not both";
  const std::vector<Misuse> table = {
      {{}, "an ADDRESS is needed"},                           // nothing at all
      {{"1.2.3.4/24", "255.0.0.0"}, twoMasks},                // a prefix and a mask
      {{"--text-api", "1.2.3.4/24", "255.0.0.0"}, twoMasks},  // the same, read as text
      {{"1.2.3.4", "255.0.0.0", "extra"}, ""},                // a third operand
      {{"--bogus"}, "unknown option \"--bogus\""},            // an unknown option
      {{"--count", "1.2.3.4"}, "--count does not go with the report"},
      {{"hosts"}, ""},                     // a listing without its operands
      {{"summarize"}, ""},                 // nothing to summarize
      {{"split", "10.0.0.0/8"}, ""},       // no length
      {{"intersect", "a", "b", "c"}, ""},  // a third list
      {{"grep", "-x", "f"}, ""},           // an option grep does not know
      {{"help", "bogus"}, "no command \"bogus\"; run 'quarvel help' for the list"},
      // A long text is cut as the library's messages cut it: 97 bytes of
      // it, "..." and its length.
      {{"help", std::string(300, 'z')},
       "no command \"" + std::string(97, 'z') +
           "...\" (300 bytes); run 'quarvel help' for the list"},
      {{"--" + std::string(150, 'x')},
       "unknown option \"--" + std::string(95, 'x') + "...\" (152 bytes)"},
      {{"--version", "1.2.3.4"}, "--version stands alone"},
      {{"summarize", "1.2.3.4", "-"},
       "'-' reads the addresses from standard input and stands alone"},
  };
  const std::string hint = "quarvel: run 'quarvel --help' for usage\n";
  for (const Misuse& row : table) {
    const Outcome run = runCli(row.args);
    SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args.back());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_TRUE(run.err.starts_with("quarvel: ")) << run.err;
    ASSERT_TRUE(run.err.ends_with(hint)) << run.err;
    const std::string first = run.err.substr(0, run.err.size() - hint.size());
    EXPECT_EQ(first.find('\n'), first.size() - 1) << run.err;
    if (!row.wantErr.empty()) {
      EXPECT_EQ(first, "quarvel: " + row.wantErr + "\n");
    }
  }
}

TEST(CliHelp, EveryCommandHasHelpAndTheVersionIsShown) {
  const Outcome overview = runCli({"help"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_EQ(runCli({"--help"}).out, overview.out);
  EXPECT_EQ(runCli({"-h"}).out, overview.out);
  for (const std::string command :
       {"hosts", "all", "summarize", "aggregate", "intersect", "exclude", "range", "split", "plan",
        "contains", "grep", "check", "info"}) {
    const Outcome run = runCli({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_TRUE(run.out.starts_with("Usage: quarvel " + command + " [--json]")) << run.out;
    EXPECT_EQ(runCli({"help", command}).out, run.out);
    // The overview shows the same usage line.
    const std::string usage =
        test_support::linesOf(run.out).front().substr(std::string("Usage: ").size());
    EXPECT_NE(overview.out.find("  " + usage + "\n"), std::string::npos) << usage;
  }
  const Outcome version = runCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quarvel ") + QUARVEL_VERSION + "\n");
}

// The forms of the command line that mean the same give the same output.
TEST(CliGrammar, EquivalentFormsAgree) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> table = {
      {{"1.2.3.4"}, {"1.2.3.4/32"}},                         // a bare address is a /32
      {{"1.2.3.4", "24"}, {"1.2.3.4/24"}},                   // a prefix as the second operand
      {{"1.2.3.4", "/24"}, {"1.2.3.4", "255.255.255.0"}},    // ... with its slash
      {{"1.2.3.4/24", "--json"}, {"--json", "1.2.3.4/24"}},  // options anywhere
      {{"1.2.3.4/24", "hosts"}, {"hosts", "1.2.3.4/24"}},    // the command after its target
      {{"10.0.0.0/24", "split", "26"}, {"split", "10.0.0.0/24", "26"}},
      {{"10.0.0.0/24", "all", "--json"}, {"all", "--json", "10.0.0.0/24"}},
      {{"hosts", "10.0.0.0/30", "10.0.1.0/31"}, {"hosts", "10.0.0.0/30"}},  // see below
      {{"range", "10.0.0.1-10.0.0.9"}, {"range", "10.0.0.1", "10.0.0.9"}},
      {{"range", "10.0.0.1 - 10.0.0.9"}, {"range", "10.0.0.1", "10.0.0.9"}},
      {{"help", "plan"}, {"plan", "-h"}},
      {{"--", "summarize", "1.2.3.4"}, {"summarize", "1.2.3.4"}},
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& [a, b] = table[i];
    SCOPED_TRACE(a.front() + " " + a.back());
    const Outcome first = runCli(a);
    const Outcome second = runCli(b);
    EXPECT_EQ(first.status, 0) << first.err;
    if (a.size() == 3 && a[0] == "hosts") {
      // Several networks: each listed in turn.
      EXPECT_EQ(first.out, second.out + runCli({"hosts", "10.0.1.0/31"}).out);
      continue;
    }
    EXPECT_EQ(first.out, second.out);
  }
}

// Output that cannot be written is a failure, help and version included.
TEST(CliHelp, AFailingOutputIsNeverSuccess) {
  Faults full;
  full.stdoutPath = "/dev/full";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"--version"},
                                             {"help", "split"},
                                             {"10.0.0.0/8"},
                                             {"all", "10.0.0.0/8"},
                                             {"split", "10.0.0.0/8", "24"},
                                             {"--json", "summarize", "1.2.3.4"}}) {
    const Outcome run = runCli(args, {}, full);
    SCOPED_TRACE(args.front());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quarvel: cannot write the output: No space left on device\n");
  }
  // Standard output closed: no descriptor 1 at all.
  Faults closed;
  closed.closeStdout = true;
  const Outcome none = runCli({"--version"}, {}, closed);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "quarvel: cannot write the output: Bad file descriptor\n");
}

[[nodiscard]] std::string linesOf(const AddressRange& range) {
  std::string text;
  for (const LogIp& address : range) text += address.getLogIp() + "\n";
  return text;
}

// The listings are the library's ranges, one address per line.
TEST(CliListing, ListsTheLibrarysRanges) {
  EXPECT_EQ(runCli({"hosts", "192.168.1.1", "255.255.255.252"}).out, "192.168.1.1\n192.168.1.2\n");
  EXPECT_EQ(runCli({"all", "192.168.1.1/30"}).out,
            "192.168.1.0\n192.168.1.1\n192.168.1.2\n192.168.1.3\n");
  // RFC 3021: both addresses of a /31 are hosts, and the one of a /32.
  EXPECT_EQ(runCli({"hosts", "10.0.0.5/31"}).out, "10.0.0.4\n10.0.0.5\n");
  EXPECT_EQ(runCli({"hosts", "10.0.0.5/32"}).out, "10.0.0.5\n");
  EXPECT_EQ(runCli({"hosts", "10.0.0.5"}).out, "10.0.0.5\n");
  EXPECT_EQ(runCli({"all", "10.0.0.5/32"}).out, "10.0.0.5\n");

  const struct {
    std::string address, mask;
  } targets[] = {{"10.20.30.40", "255.255.0.0"},
                 {"255.255.255.7", "255.255.255.0"},
                 {"10.1.2.3", "255.0.255.0"}};
  for (const auto& [address, mask] : targets) {
    SCOPED_TRACE(address + " " + mask);
    const LogIp a = mkLogIp(address);
    const SubnetMask m = mkSubnetMask(mask);
    const Outcome all = runCli({"all", address, mask});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, linesOf(allInSubnet(a, m)));
    EXPECT_EQ(runCli({"hosts", address + "/" + mask}).out, linesOf(hosts(a, m)));
    EXPECT_EQ(json::parse(runCli({"all", "--json", address, mask}).out), spanOf(allInSubnet(a, m)));
    EXPECT_EQ(json::parse(runCli({"--json", "hosts", address, mask}).out), spanOf(hosts(a, m)));
  }
  EXPECT_EQ(json::parse(runCli({"hosts", "--json", "10.0.0.5/31"}).out),
            json({{"count", 2}, {"first", "10.0.0.4"}, {"last", "10.0.0.5"}}));
}

// A reader that goes away ends the listing quietly with status 0, long
// before the 2^32 addresses of 0.0.0.0/0 are written.
TEST(CliListing, AClosedPipeEndsQuietly) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  std::vector<std::string> command = test_support::cliCommand({"all", "0.0.0.0/0"});
  std::vector<char*> argv = test_support::argvOf(command);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execv(QUARVEL_CLI_PATH, argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char head[4096];
  ASSERT_GT(read(pipeFds[0], head, sizeof head), 0);
  EXPECT_TRUE(std::string_view(head, 8) == "0.0.0.0\n");
  close(pipeFds[0]);

  // A guard, not a measurement: a program that keeps writing is stopped.
  int waitStatus = 0;
  pid_t done = 0;
  for (int i = 0; i < 600 && done == 0; ++i) {
    done = waitpid(pid, &waitStatus, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &waitStatus, 0);
    FAIL() << "the listing went on after its reader had gone";
  }
  EXPECT_EQ(test_support::statusOf(waitStatus), 0);
  EXPECT_EQ(test_support::contentsOf(err), "");
  std::fclose(err);
}

// The summary is the library's mask, and the network of the first address under it.
TEST(CliSummarize, MatchesTheLibrary) {
  const Outcome two = runCli({"summarize", "192.168.0.0", "192.168.1.0"});
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.out,
            "Netmask:       255.255.254.0 = /23\n"
            "Network:       192.168.0.0/23\n");

  std::mt19937 random(99);
  for (int i = 0; i < 20; ++i) {
    const int shared = static_cast<int>(random() % 33);
    const std::uint32_t base = static_cast<std::uint32_t>(random());
    const std::uint32_t keep = shared == 0 ? 0u : ~0u << (32 - shared);
    std::vector<std::string> args = {"summarize", "--json"};
    std::vector<LogIp> addresses;
    for (auto n = static_cast<std::uint32_t>(1 + random() % 5); n > 0; --n) {
      const std::uint32_t value = (base & keep) | (static_cast<std::uint32_t>(random()) & ~keep);
      args.push_back(dottedOf(value));
      addresses.push_back(mkLogIp(args.back()));
    }
    const SubnetMask mask = summarize(addresses);
    int prefix = -1;  // the summary mask always has leading ones: one length matches
    for (int p = 0; p <= 32; ++p) {
      if (maskOfLength(p) == mask.getSubnetMask()) prefix = p;
    }
    const std::string net = network(addresses.front(), mask).getLogIp();
    const Outcome run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out), json({{"netmask", mask.getSubnetMask()},
                                          {"prefix", prefix},
                                          {"network", net},
                                          {"summary", net + "/" + std::to_string(prefix)}}));
  }
}

TEST(CliSummarize, ReadsStandardInputLineByLine) {
  EXPECT_EQ(runCli({"summarize", "-"}, "10.1.1.1\n10.1.1.2\r\n10.1.1.3").out,
            "Netmask:       255.255.255.252 = /30\n"
            "Network:       10.1.1.0/30\n");
  // Read as the text API reads it, the third address is never looked at: the
  // first two differ in the first bit. (By default every line must be an
  // address; see MessagesNameTheTextAndTheFault.)
  EXPECT_EQ(runCli({"--text-api", "summarize", "-"}, "0.0.0.0\n128.0.0.0\nx.1.1.1\n").out,
            "Netmask:       0.0.0.0 = /0\n"
            "Network:       0.0.0.0/0\n");
  EXPECT_EQ(runCli({"summarize", "-"},
                   "\xEF\xBB\xBF"
                   "10.1.1.1\n\n# two\n\t10.1.1.2  \n")
                .out,
            "Netmask:       255.255.255.252 = /30\n"
            "Network:       10.1.1.0/30\n");
  const Outcome none = runCli({"summarize", "--json", "-"}, "");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
}

TEST(CliSummarize, AMillionLinesOfInput) {
  std::mt19937 random(1);
  std::string input;
  std::vector<LogIp> addresses;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string address =
        dottedOf(0x0A000000u | (static_cast<std::uint32_t>(random()) & 0x001FFFFFu));
    input += address + "\n";
    if (i < 1000) addresses.push_back(mkLogIp(address));
  }
  // The first thousand already spread over the whole /11.
  const SubnetMask mask = summarize(addresses);
  ASSERT_EQ(mask.getSubnetMask(), "255.224.0.0");
  const Outcome run = runCli({"summarize", "--json", "-"}, input);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["summary"], "10.0.0.0/11");
}

// No input makes the calculator crash: random bytes, huge texts.
TEST(CliRobustness, GarbageIsRefusedNeverCrashes) {
  std::mt19937 random(4242);
  std::vector<std::vector<std::string>> commands;
  for (int i = 0; i < 30; ++i) {
    std::string garbage;
    for (auto n = static_cast<std::uint32_t>(1 + random() % 80); n > 0; --n) {
      garbage += static_cast<char>(1 + random() % 255);  // argv cannot hold a NUL
    }
    commands.push_back({garbage});
    commands.push_back({"--", garbage, garbage});
    commands.push_back({"summarize", "--", garbage});
  }
  const std::string digits(100'000, '9');
  commands.push_back({"1.2.3." + digits + "/24"});
  commands.push_back({"1.2.3.4", digits});
  commands.push_back({std::string(100'000, '.') + "/24"});
  commands.push_back({std::string(50'000, '(') + "7" + std::string(50'000, ')') + ".1.1.1/8"});
  for (const auto& args : commands) {
    const Outcome run = runCli(args);
    EXPECT_GE(run.status, 0) << "ended by a signal";
    EXPECT_LE(run.status, 2);
    if (run.status != 0) {
      EXPECT_TRUE(run.err.starts_with("quarvel: ")) << run.err;
    }
  }

  std::string binary;
  for (int i = 0; i < 1'000'000; ++i) binary += static_cast<char>(random());
  const Outcome run = runCli({"summarize", "-"}, binary);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("quarvel: ")) << run.err;
}

}  // namespace
}  // namespace quarvel
