/*
 * Generates reproducible benchmark inputs and keeps them in function-local statics. build draws
 * integer pairs first, then turns each into texts and library values in several spellings, and
 * last fills the summarize batches from a second generator. dottedText and spelled both cut a
 * value into octets with octetOf and write digits with appendNumber. The dataset, the sized
 * batches and the oversized texts are handed out as const references to shared objects, so the
 * first caller of each pays for building it.
 */
#include "dataset.hpp"

#include <array>
#include <charconv>
#include <random>
#include <stdexcept>

namespace quarvel::bench {
namespace {

constexpr std::uint32_t kPairSeed = 20240601;
constexpr std::uint32_t kBatchSeed = 20240602;
constexpr std::uint32_t kSizedBatchSeed = 20240603;

std::uint8_t octetOf(std::uint32_t value, int index) noexcept {
  return static_cast<std::uint8_t>(value >> (24 - 8 * index));
}

void appendNumber(std::string& out, unsigned number, int base) {
  std::array<char, 8> digits{};
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), number, base);
  (void)error;  // an octet always fits
  out.append(digits.data(), end);
}

std::string spelledPart(std::uint8_t octet, Spelling spelling) {
  std::string part;
  switch (spelling) {
    case Spelling::Zeros: {
      // The digits are written apart first because the padding depends on their count: 7 gets four
      // zeros and 192 gets two.
      std::string digits;
      appendNumber(digits, octet, 10);
      part.assign(5 - digits.size(), '0');
      part += digits;
      break;
    }
    case Spelling::Blanks:
      part = " ";
      appendNumber(part, octet, 10);
      part += ' ';
      break;
    case Spelling::Hex:
      part = "0x";
      appendNumber(part, octet, 16);
      break;
  }
  return part;
}

// A mask text is made through mkSubnetMask as any caller's would be.
SubnetMask maskFromText(std::string text) { return mkSubnetMask(std::move(text)); }

Dataset build() {
  Dataset d;
  std::mt19937 random(kPairSeed);
  std::uniform_int_distribution<std::uint32_t> anyAddress;
  std::uniform_int_distribution<int> anyPrefix(1, 32);
  while (d.addressValues.size() < kPairs) {
    const std::uint32_t address = anyAddress(random);
    const std::uint32_t mask = prefixMask(anyPrefix(random));
    if ((address | ~mask) == 0xFFFFFFFFU) continue;  // the last network: no next one
    d.addressValues.push_back(address);
    d.maskValues.push_back(mask);
  }
  // Index i means the same pair in each vector filled here except belowTop, which skips addresses
  // and so has its own numbering.
  for (std::size_t i = 0; i < kPairs; ++i) {
    const std::uint32_t address = d.addressValues[i];
    const std::uint32_t mask = d.maskValues[i];
    d.addressTexts.push_back(dottedText(address));
    d.maskTexts.push_back(dottedText(mask));
    d.addresses.push_back(mkLogIp(d.addressTexts.back()));
    d.masks.push_back(maskFromText(d.maskTexts.back()));
    d.zerosAddresses.push_back(mkLogIp(spelled(address, Spelling::Zeros)));
    d.blanksAddresses.push_back(mkLogIp(spelled(address, Spelling::Blanks)));
    d.hexAddresses.push_back(mkLogIp(spelled(address, Spelling::Hex)));
    d.zerosMasks.push_back(maskFromText(spelled(mask, Spelling::Zeros)));
    d.blanksMasks.push_back(maskFromText(spelled(mask, Spelling::Blanks)));
    d.hexMasks.push_back(maskFromText(spelled(mask, Spelling::Hex)));
    d.addressBits.push_back(readLogIp(d.addresses.back()));
    if (address < 0xFF000000U) d.belowTop.push_back(d.addresses.back());
  }

  // A separate engine keeps the batches independent of how many pairs were drawn and rejected
  // above.
  std::mt19937 batchRandom(kBatchSeed);
  std::uniform_int_distribution<int> batchPrefix(1, 28);
  for (std::size_t b = 0; b < kBatches; ++b) {
    const std::uint32_t shared = prefixMask(batchPrefix(batchRandom));
    // base fixes the leading bits for the whole batch, and each address below gets its own random
    // bits under them. A prefix of at most 28 leaves at least four bits to vary.
    const std::uint32_t base = anyAddress(batchRandom) & shared;
    std::vector<LogIp> batch;
    batch.reserve(kBatchSize);
    for (std::size_t k = 0; k < kBatchSize; ++k) {
      batch.push_back(mkLogIp(dottedText(base | (anyAddress(batchRandom) & ~shared))));
    }
    d.batches.push_back(std::move(batch));
  }
  return d;
}

// Each size has its own seed, so a batch does not depend on which others were built.
std::vector<LogIp> buildSizedBatch(std::size_t size) {
  std::mt19937 random(kSizedBatchSeed + static_cast<std::uint32_t>(size));
  // The host part stays within 24 bits, so OR with 0x0A000000 leaves the leading octet at 10.
  std::uniform_int_distribution<std::uint32_t> host(0, 0x00FFFFFFU);
  std::vector<LogIp> batch;
  batch.reserve(size);
  for (std::size_t k = 0; k < size; ++k) {
    batch.push_back(mkLogIp(dottedText(0x0A000000U | host(random))));
  }
  return batch;
}

// Each Size has its own static, so asking for a small batch does not build the larger ones.
template <std::size_t Size>
const std::vector<LogIp>& sizedBatch() {
  static const std::vector<LogIp> batch = buildSizedBatch(Size);
  return batch;
}

}  // namespace

std::string dottedText(std::uint32_t value) {
  std::string text;
  text.reserve(15);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    appendNumber(text, octetOf(value, i), 10);
  }
  return text;
}

std::uint32_t prefixMask(int prefix) noexcept {
  // Prefix 0 is separate because a shift by 32 is undefined. Prefix 24 shifts by 8 and gives
  // 0xFFFFFF00.
  return prefix == 0 ? 0U : ~std::uint32_t{0} << (32 - prefix);
}

std::string spelled(std::uint32_t value, Spelling spelling) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += spelledPart(octetOf(value, i), spelling);
  }
  return text;
}

const Dataset& dataset() {
  static const Dataset built = build();
  return built;
}

const std::vector<LogIp>& summarizeBatch(std::size_t size) {
  // The switch turns a run-time size into the template argument sizedBatch needs. The assertion
  // stops the build if a size is added or removed without changing the cases.
  static_assert(kSummarizeSizes.size() == 5, "one case per size below");
  switch (size) {
    case kSummarizeSizes[0]:
      return sizedBatch<kSummarizeSizes[0]>();
    case kSummarizeSizes[1]:
      return sizedBatch<kSummarizeSizes[1]>();
    case kSummarizeSizes[2]:
      return sizedBatch<kSummarizeSizes[2]>();
    case kSummarizeSizes[3]:
      return sizedBatch<kSummarizeSizes[3]>();
    case kSummarizeSizes[4]:
      return sizedBatch<kSummarizeSizes[4]>();
    default:
      throw std::invalid_argument("no summarize batch of " + std::to_string(size) + " addresses");
  }
}

const std::string& millionParts() {
  static const std::string text = [] {
    std::string t;
    t.reserve(2'000'000);
    t += '1';
    // Starts at 1 because the first part is already there without a dot: 1 + 2 * 999,999 makes
    // 1,999,999 characters, within the reserve.
    for (int i = 1; i < 1'000'000; ++i) t += ".1";
    return t;
  }();
  return text;
}

const std::string& tenMegabyteDigits() {
  static const std::string text = "1.2.3." + std::string(10U << 20U, '9');
  return text;
}

const std::string& millionParentheses() {
  static const std::string text =
      "1.2.3." + std::string(1'000'000, '(') + "7" + std::string(1'000'000, ')');
  return text;
}

const std::string& millionDots() {
  // Parentheses select the count-and-character constructor; braces would be read as a list of
  // characters.
  static const std::string text(1'000'000, '.');
  return text;
}

}  // namespace quarvel::bench
