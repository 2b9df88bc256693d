// The inputs every benchmark shares: random canonical addresses and masks of
// random prefix lengths, the same addresses in odd spellings, batches for
// summarize, and the oversized texts. Fixed seeds, so every run times the
// same inputs.
#pragma once

#include <quarvel/quarvel.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::bench {

// The number of address/mask pairs; a power of two, so an index wraps with a mask.
inline constexpr std::size_t kPairs = 4096;
// The number of addresses in one summarize batch, and the number of batches.
inline constexpr std::size_t kBatchSize = 1000;
inline constexpr std::size_t kBatches = 8;
// The sizes of the single batches that show how summarize scales, 10^3 to 10^7.
inline constexpr std::array<std::size_t, 5> kSummarizeSizes = {1'000, 10'000, 100'000, 1'000'000,
                                                               10'000'000};

// dottedText returns the canonical dotted-decimal text of value.
[[nodiscard]] std::string dottedText(std::uint32_t value);
// prefixMask returns the 32-bit mask of `prefix` leading ones (0 to 32).
[[nodiscard]] std::uint32_t prefixMask(int prefix) noexcept;

// The spellings of the same address that the fast path does not take.
enum class Spelling {
  Zeros,   // every part padded with zeros to five digits: 00192.00168.00001.00001
  Blanks,  // a blank on each side of every part:  192 . 168 . 1 . 1
  Hex,     // every part in hexadecimal: 0xc0.0xa8.0x1.0x1
};
// spelled returns value written in the given odd spelling.
[[nodiscard]] std::string spelled(std::uint32_t value, Spelling spelling);

// Dataset holds the shared inputs. Built once, never changed afterwards.
struct Dataset {
  // kPairs random addresses, each with a mask of 1 to 32 leading ones. No pair
  // lies in the last network of the address space, so nextNetwork succeeds
  // on every pair.
  std::vector<std::uint32_t> addressValues;
  std::vector<std::uint32_t> maskValues;
  std::vector<LogIp> addresses;
  std::vector<SubnetMask> masks;
  // The same pairs as plain strings: what the baselines read, and what
  // quarvel reads when it is handed texts rather than values.
  std::vector<std::string> addressTexts, maskTexts;
  // The same pairs, address and mask alike, in each odd spelling.
  std::vector<LogIp> zerosAddresses, blanksAddresses, hexAddresses;
  std::vector<SubnetMask> zerosMasks, blanksMasks, hexMasks;
  // The addresses' bit strings, for showLogIp; and the addresses below
  // 255.0.0.0, where a /8 and a /30 both have a following network.
  std::vector<Binary> addressBits;
  std::vector<LogIp> belowTop;
  // kBatches batches of kBatchSize addresses; the addresses of a batch share
  // 1 to 28 leading bits, so summarize reads every one of them.
  std::vector<std::vector<LogIp>> batches;
};

// Walk is a network given by an address and a mask text.
struct Walk {
  const char* name;
  const char* address;
  const char* mask;
};
// The networks iterated element by element.
inline constexpr Walk kIterate16{"16", "192.168.0.0", "255.255.0.0"};
inline constexpr Walk kIterate8{"8", "10.0.0.0", "255.0.0.0"};
// The networks whose next network the stepping model finds. Each starts at
// its network address, so the model walks the whole network.
inline constexpr Walk kStep24{"walk24", "10.20.30.0", "255.255.255.0"};
inline constexpr Walk kStep16{"walk16", "10.20.0.0", "255.255.0.0"};
inline constexpr Walk kStep8{"walk8", "10.0.0.0", "255.0.0.0"};

// dataset returns the shared inputs, built on first use.
[[nodiscard]] const Dataset& dataset();

// summarizeBatch returns size random addresses of 10.0.0.0/8, size one of
// kSummarizeSizes (throws std::invalid_argument otherwise), built on first
// use: the largest takes hundreds of megabytes.
[[nodiscard]] const std::vector<LogIp>& summarizeBatch(std::size_t size);

// The oversized texts, built on first use (tens of megabytes in all, so the
// benchmarks that do not need them never pay for them).
// millionParts: 1.1.1...1, a million parts.
[[nodiscard]] const std::string& millionParts();
// tenMegabyteDigits: 1.2.3. followed by 10 MiB of the digit 9.
[[nodiscard]] const std::string& tenMegabyteDigits();
// millionParentheses: 1.2.3. followed by a million '(' , 7, a million ')'.
[[nodiscard]] const std::string& millionParentheses();
// millionDots: a million '.' characters.
[[nodiscard]] const std::string& millionDots();

}  // namespace quarvel::bench
