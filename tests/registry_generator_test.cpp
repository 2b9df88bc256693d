// Tests of the build's registry table generator (a CMake script): it runs
// here on small CSV files, good and bad, and must stop on every bad row
// with the file, the row's line and the fault, leaving no table behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.hpp"

namespace quarvel {
namespace {

// Each test joins the header and some rows into a CSV text, and the fixture writes that to a file,
// runs the generator on it as a child process through CMake's script mode and hands back the exit
// status and output. The refusal tests look for an exact message in the error stream and for the
// absence of a table, while the acceptance tests look for whole generated rows in the table's
// text. Both file paths hang off one scratch directory, made before each test and removed after
// it, so a table can be read only once the generator has run.
const std::string kHeader =
    "Address Block,Name,RFC,Allocation Date,Termination Date,Source,Destination,"
    "Forwardable,Globally Reachable,Reserved-by-Protocol\n";
const std::string kGoodRow =
    "10.0.0.0/8,Private-Use,RFC 1918,1996-02,N/A,True,True,True,False,False\n";

// Generator runs the generator in a scratch directory of its own.
class Generator : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so no test works without its
  // directory.
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quarvel-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The files go first because rmdir removes only an empty directory. After a refused CSV there is
  // no table to remove; that failure is expected and its result ignored.
  void TearDown() override {
    std::remove(csvPath().c_str());
    std::remove(outPath().c_str());
    rmdir(dir_.c_str());
  }

  // The generator's messages start with this same path, so the tests build their wanted text from
  // it.
  [[nodiscard]] std::string csvPath() const { return dir_ + "/registry.csv"; }
  [[nodiscard]] std::string outPath() const { return dir_ + "/table.inc"; }

  // Runs the generator once and returns its outcome without judging it, as some callers want a
  // failure. A second call in the same test overwrites the CSV, which lets one test go through
  // many cases.
  test_support::Outcome generate(const std::string& csv, const std::string& family = "4") {
    // The stream is a temporary, closed and flushed at the end of this statement, so the child
    // process finds the complete file. Binary mode keeps the CRLF of a test's text as written.
    std::ofstream(csvPath(), std::ios::binary) << csv;
    // CMake needs the -D definitions before -P for the script to see them as variables.
    return test_support::runProcess({QUARVEL_CMAKE_COMMAND, "-DCSV=" + csvPath(),
                                     "-DOUT=" + outPath(), "-DFAMILY=" + family, "-P",
                                     QUARVEL_REGISTRY_GENERATOR});
  }

  // Gives an empty string when the file cannot be opened, so a caller's search for a row then
  // fails with a message.
  [[nodiscard]] std::string table() const {
    std::ifstream in(outPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // F_OK asks only whether the path exists, so even an empty or half-written table counts as one
  // left behind.
  [[nodiscard]] bool tableExists() const { return access(outPath().c_str(), F_OK) == 0; }

 private:
  std::string dir_;
};

// All cases share the test's one directory, so a table left by any of them would fail the check at
// once.
TEST_F(Generator, RefusesEveryBadRowWithItsLineAndFault) {
  struct Case {
    std::string csv;
    int line;
    // The message after the path and line number, without its line end.
    std::string fault;
  };
  const std::vector<Case> cases = {
      // The block.
      {kHeader + "10.0.0/8,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(bad block "10.0.0/8" (a.b.c.d/len expected))"},
      {kHeader + "10.0.0.0,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(bad block "10.0.0.0" (a.b.c.d/len expected))"},
      {kHeader + "10.0.0.256/32,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(bad block "10.0.0.256/32" (a.b.c.d/len expected))"},
      {kHeader + "10.0.0.0/33,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(bad block "10.0.0.0/33" (a.b.c.d/len expected))"},
      // A leading zero is octal to some readers and decimal to others.
      {kHeader + "010.0.0.0/8,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(bad block "010.0.0.0/8" (a.b.c.d/len expected))"},
      {kHeader + " 10.0.0.0/8,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(bad block " 10.0.0.0/8" (a.b.c.d/len expected))"},
      {kHeader + kGoodRow + "10.1.2.3/8,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 3,
       R"(host bits set in "10.1.2.3/8" (the block is 10.0.0.0/8))"},
      {kHeader + "192.0.0.171/31,A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(host bits set in "192.0.0.171/31" (the block is 192.0.0.170/31))"},
      {kHeader + kGoodRow + "10.0.0.0/8,B,RFC 2,1996-02,N/A,True,True,True,False,False\n", 3,
       R"(block "10.0.0.0/8" is already on line 2)"},
      {kHeader + kGoodRow + "9.0.0.0/8,B,RFC 2,1996-02,N/A,True,True,True,False,False\n", 3,
       R"(block "9.0.0.0/8" is out of order (after "10.0.0.0/8"))"},
      {kHeader + kGoodRow + "10.0.0.0/7,B,RFC 2,1996-02,N/A,True,True,True,False,False\n", 3,
       R"(block "10.0.0.0/7" is out of order (after "10.0.0.0/8"))"},
      // The flags: True, False or nothing.
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,N/A,True,True,Yes,False,False\n", 2,
       R"(unknown flag "Yes" in column "Forwardable" (True, False or empty expected))"},
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,N/A,True,True,True,True [1],False\n", 2,
       R"(unknown flag "True [1]" in column "Globally Reachable" (True, False or empty expected))"},
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,N/A,true,True,True,False,False\n", 2,
       R"(unknown flag "true" in column "Source" (True, False or empty expected))"},
      // The columns: an unquoted comma in a name makes one too many.
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,N/A,True,True,True,False\n", 2,
       "9 columns, 10 expected"},
      {kHeader + "10.0.0.0/8,A, B,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       "11 columns, 10 expected"},
      {kHeader + ",,,,,,,,,\n", 2, R"(bad block "" (a.b.c.d/len expected))"},
      {kHeader + "10.0.0.0/8,,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       R"(empty column "Name")"},
      // The dates: YYYY-MM, or N/A for no termination.
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-13,N/A,True,True,True,False,False\n", 2,
       R"(bad date "1996-13" in column "Allocation Date" (YYYY-MM expected))"},
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-2,N/A,True,True,True,False,False\n", 2,
       R"(bad date "1996-2" in column "Allocation Date" (YYYY-MM expected))"},
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,2015-03-01,True,True,True,False,False\n", 2,
       R"(bad date "2015-03-01" in column "Termination Date" (YYYY-MM expected))"},
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,,True,True,True,False,False\n", 2,
       R"(bad date "" in column "Termination Date" (YYYY-MM expected))"},
      {kHeader + "10.0.0.0/8,A,RFC 1,1996-02,1995-12,True,True,True,False,False\n", 2,
       "terminated (1995-12) before allocated (1996-02)"},
      // Quoting.
      {kHeader + "10.0.0.0/8,\"A,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       "unterminated quote in field 2"},
      {kHeader + "10.0.0.0/8,\"A\"x,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       "stray quote in field 2"},
      {kHeader + "10.0.0.0/8,A\"x,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       "stray quote in field 2"},
      // A quoted line break: the next row's line still counts it.
      {kHeader + "10.0.0.0/8,\"Private\nUse\",RFC 1918,1996-02,N/A,True,True,True,False,False\n" +
           "11.0.0.0/8,A,RFC 1,1996-02,N/A,Maybe,True,True,False,False\n",
       4, R"(unknown flag "Maybe" in column "Source" (True, False or empty expected))"},
      {kHeader + "10.0.0.0/8,A\tB,RFC 1,1996-02,N/A,True,True,True,False,False\n", 2,
       "control character in the row"},
      // The header and the rows as a whole.
      {"Block,Name,RFC,Allocation Date,Termination Date,Source,Destination,Forwardable,"
       "Globally Reachable,Reserved-by-Protocol\n" +
           kGoodRow,
       1, R"(header column 1 is "Block", "Address Block" expected)"},
      {kHeader, 2, "no rows"},
      {"", 1, "no header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    const test_support::Outcome run = generate(c.csv);
    EXPECT_EQ(run.status, 1);
    // The closing newline pins the end of the message, so extra words after the fault would not
    // match. Searching, and not comparing the whole stream, leaves room for what CMake prints
    // around it.
    const std::string want = csvPath() + ":" + std::to_string(c.line) + ": " + c.fault + "\n";
    EXPECT_NE(run.err.find(want), std::string::npos) << "wanted: " << want << "got: " << run.err;
    EXPECT_FALSE(tableExists());
  }
}

// Quoted fields keep their commas and doubled quotes, CRLF line ends are
// read as LF, empty flags are absent, and texts are escaped for C++.
TEST_F(Generator, WritesTheRowsOfAGoodFile) {
  // The second row ends in five empty cells, one per flag. The last row has no line end, so the
  // final line must be read without one.
  const std::string csv =
      kHeader +
      "0.0.0.0/0,\"Every \"\"thing\"\", all\",\"RFC 1, Section 2; RFC 3\",1981-09,N/A,"
      "True,False,True,False,True\r\n"
      "192.88.99.0/24,Back\\slash,RFC 7526,2001-06,2015-03,,,,,\r\n"
      "255.255.255.255/32,Limited Broadcast,RFC 919,1984-10,N/A,False,True,False,False,True";
  const test_support::Outcome run = generate(csv);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string got = table();
  for (const std::string want : {
           R"(row(0x0U, 0, "Every \"thing\", all", "RFC 1, Section 2; RFC 3", 1981, 9, 0, 0, )"
           "Flag::yes, Flag::no, Flag::yes, Flag::no, Flag::yes),",
           R"(row(0xc0586300U, 24, "Back\\slash", "RFC 7526", 2001, 6, 2015, 3, )"
           "Flag::absent, Flag::absent, Flag::absent, Flag::absent, Flag::absent),",
           R"(row(0xffffffffU, 32, "Limited Broadcast", "RFC 919", 1984, 10, 0, 0, )"
           "Flag::no, Flag::yes, Flag::no, Flag::no, Flag::yes),",
       }) {
    EXPECT_NE(got.find(want), std::string::npos) << "wanted: " << want << "\ngot:\n" << got;
  }
}

// The IPv6 table: blocks in hex with "::", host bits checked per group,
// "N/A" a flag of its own, the rows in the registry's order.
TEST_F(Generator, RefusesEveryBadIpv6RowWithItsLineAndFault) {
  // Starts with a comma so that a block can be put straight in front, which makes a ten-column row
  // whose other cells are valid.
  const std::string flags = ",A,RFC 1,2006-02,N/A,True,True,True,False,False\n";
  // Groups in the faults count from 0. In 2001:db8::1/64 the 1 lands in group 7, while /64 covers
  // groups 0 to 3. In fe80::/8 the prefix ends inside group 0, whose low byte 80 is past it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2001:db8::/129",
       R"(bad block "2001:db8::/129" (an IPv6 address in lowercase hex, then /0 to /128, expected))"},
      {"2001:DB8::/32",
       R"(bad block "2001:DB8::/32" (an IPv6 address in lowercase hex, then /0 to /128, expected))"},
      {"::ffff:1.2.3.4/128",
       R"(bad block "::ffff:1.2.3.4/128" (an IPv6 address in lowercase hex, then /0 to /128, expected))"},
      {"1::2::/64", R"(bad block "1::2::/64" (two "::"))"},
      {"12345::/16",
       R"(bad block "12345::/16" (group "12345" is not one to four lowercase hex digits))"},
      {"1:2:3:4:5:6:7/128", R"(bad block "1:2:3:4:5:6:7/128" (7 groups, 8 needed without "::"))"},
      {"1:2:3:4:5:6:7::8/128", R"(bad block "1:2:3:4:5:6:7::8/128" ("::" beside 8 groups))"},
      {"2001:db8::1/64", R"(host bits set in "2001:db8::1/64" (group 7 past /64))"},
      {"fe80::/8", R"(host bits set in "fe80::/8" (group 0 past /8))"},
  };
  for (const auto& [block, fault] : cases) {
    SCOPED_TRACE(block);
    const test_support::Outcome run = generate(kHeader + block + flags, "6");
    EXPECT_EQ(run.status, 1);
    // The line is fixed at 2 because every case here is a header and one row.
    const std::string want = csvPath() + ":2: " + fault + "\n";
    EXPECT_NE(run.err.find(want), std::string::npos) << "wanted: " << want << "got: " << run.err;
    EXPECT_FALSE(tableExists());
  }
  // "N/A" is a flag only in the IPv6 registry.
  const test_support::Outcome v4 =
      generate(kHeader + "10.0.0.0/8,A,RFC 1,1996-02,N/A,True,True,True,N/A,False\n");
  // The same row has a valid N/A as its termination date, so the column name in the message shows
  // that the flag was what got refused.
  EXPECT_NE(
      v4.err.find(
          R"(unknown flag "N/A" in column "Globally Reachable" (True, False or empty expected))"),
      std::string::npos)
      << v4.err;
}

// The rows run from ::1/128 to ::/0, an order the IPv4 table would refuse, and are accepted as
// they stand.
TEST_F(Generator, WritesTheRowsOfAGoodIpv6File) {
  const std::string csv =
      kHeader +
      "::1/128,Loopback Address,RFC 4291,2006-02,N/A,False,False,False,False,True\n"
      "::/0,All,RFC 1,2006-02,N/A,True,True,True,N/A,False\n"
      "2001:db8:0:ff00::/56,B,RFC 2,2004-07,2014-03,,,,,\n";
  const test_support::Outcome run = generate(csv, "6");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string got = table();
  // An address is written as two 64-bit halves, high first. 2001:db8:0:ff00::/56 gives
  // 0x20010db80000ff00 and 0; its /56 ends after the ff byte, so no host bit is set.
  for (const std::string want : {
           "row6(0x0000000000000000U, 0x0000000000000001U, 128, \"Loopback Address\", \"RFC "
           "4291\", 2006, 2, 0, 0, Flag::no, Flag::no, Flag::no, Flag::no, Flag::yes),",
           "row6(0x0000000000000000U, 0x0000000000000000U, 0, \"All\", \"RFC 1\", 2006, 2, 0, 0, "
           "Flag::yes, Flag::yes, Flag::yes, Flag::notApplicable, Flag::no),",
           "row6(0x20010db80000ff00U, 0x0000000000000000U, 56, \"B\", \"RFC 2\", 2004, 7, 2014, 3, "
           "Flag::absent, Flag::absent, Flag::absent, Flag::absent, Flag::absent),",
       }) {
    EXPECT_NE(got.find(want), std::string::npos) << "wanted: " << want << "\ngot:\n" << got;
  }
}

}  // namespace
}  // namespace quarvel
