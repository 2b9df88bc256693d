// A slow, literal model of the network calculations, built on the public
// operations alone: network by reading, ANDing and rendering bit strings;
// the next network by stepping one address at a time with addOneLogIp and
// comparing the networks of neighbours; the address list by stepping from
// the network address; the summary mask column by column, with marks.
//
// It keeps the stepping behaviour at the top of the address space: every
// address of the last network (and every address under the mask 0.0.0.0)
// makes allInSubnet, broadcast and hosts fail with "stfu vek" when stepping
// runs past 255.255.255.255. The library returns the right addresses there.
//
// Failures are the library's Error, raised by the operation that meets them.
// Stepping can take up to 2^32 steps, so the stepping operations take a
// budget: a call that would need more steps returns nullopt instead.
#pragma once

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::reference {

// kUnlimited is a budget that never runs out.
inline constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// StepBudget counts the addOneLogIp steps a model call may still take.
class StepBudget {
 public:
  explicit StepBudget(std::uint64_t steps) noexcept : left_(steps) {}
  // take uses up one step; it returns false when none is left.
  [[nodiscard]] bool take() noexcept {
    if (left_ == 0) return false;
    --left_;
    return true;
  }

 private:
  std::uint64_t left_;
};

// network returns showLogIp of the address's bits AND the mask's bits.
[[nodiscard]] inline LogIp network(const LogIp& address, const SubnetMask& mask) {
  const Binary addressBits = readLogIp(address);
  const Binary maskBits = readSubnetMask(mask);
  return showLogIp(andBits(addressBits, maskBits));
}

// nextNetwork steps up from the address until the network of the new address
// differs from the network of the one below it; nullopt if the budget runs out.
[[nodiscard]] inline std::optional<LogIp> nextNetwork(const LogIp& address, const SubnetMask& mask,
                                                      StepBudget& budget) {
  LogIp x = address;
  for (;;) {
    if (!budget.take()) return std::nullopt;
    LogIp y = addOneLogIp(x);
    const LogIp above = reference::network(y, mask);
    const LogIp below = reference::network(x, mask);
    if (above != below) return y;
    x = std::move(y);
  }
}

[[nodiscard]] inline std::optional<LogIp> nextNetwork(const LogIp& address, const SubnetMask& mask,
                                                      std::uint64_t maxSteps) {
  StepBudget budget(maxSteps);
  return reference::nextNetwork(address, mask, budget);
}

// allInSubnet returns the network address, then each addOneLogIp of the one
// before, ending before the first that equals nextNetwork.
[[nodiscard]] inline std::optional<std::vector<LogIp>> allInSubnet(const LogIp& address,
                                                                   const SubnetMask& mask,
                                                                   std::uint64_t maxSteps) {
  StepBudget budget(maxSteps);
  LogIp current = reference::network(address, mask);
  const std::optional<LogIp> end = reference::nextNetwork(address, mask, budget);
  if (!end) return std::nullopt;
  std::vector<LogIp> addresses;
  while (current != *end) {
    if (!budget.take()) return std::nullopt;
    LogIp following = addOneLogIp(current);
    addresses.push_back(std::move(current));
    current = std::move(following);
  }
  return addresses;
}

// broadcast returns the last element of allInSubnet.
[[nodiscard]] inline std::optional<LogIp> broadcast(const LogIp& address, const SubnetMask& mask,
                                                    std::uint64_t maxSteps) {
  std::optional<std::vector<LogIp>> all = reference::allInSubnet(address, mask, maxSteps);
  if (!all) return std::nullopt;
  return all->back();
}

// hosts returns allInSubnet without its first and its last element.
[[nodiscard]] inline std::optional<std::vector<LogIp>> hosts(const LogIp& address,
                                                             const SubnetMask& mask,
                                                             std::uint64_t maxSteps) {
  std::optional<std::vector<LogIp>> all = reference::allInSubnet(address, mask, maxSteps);
  if (!all) return std::nullopt;
  if (all->size() <= 2) return std::vector<LogIp>{};
  return std::vector<LogIp>(all->begin() + 1, all->end() - 1);
}

// summarize reads the addresses in order, stopping at the first whose first
// bit differs from the first address's; then marks each column ('1' when all
// its bits equal its first bit), takes the marks up to the first '0', pads
// them with '0' to 32 characters and renders them as a mask.
template <std::ranges::input_range R>
[[nodiscard]] SubnetMask summarize(R&& addresses) {
  std::vector<std::string> bits;
  bool firstColumnDisagrees = false;
  for (auto&& address : addresses) {
    std::string read = readLogIp(address).getBinary();
    if (!bits.empty() && read.front() != bits.front().front()) {
      firstColumnDisagrees = true;
      break;
    }
    bits.push_back(std::move(read));
  }

  std::string marks;
  if (firstColumnDisagrees) {
    marks = "0";
  } else {
    std::size_t columns = 0;
    for (const std::string& b : bits) columns = std::max(columns, b.size());
    for (std::size_t j = 0; j < columns; ++j) {
      std::string column;
      for (const std::string& b : bits) {
        if (j < b.size()) column += b[j];
      }
      const bool agrees = std::all_of(column.begin(), column.end(),
                                      [&column](char bit) { return bit == column.front(); });
      marks += agrees ? '1' : '0';
    }
  }

  std::string run = marks.substr(0, marks.find('0'));
  if (run.size() < 32) run.append(32 - run.size(), '0');
  return mkSubnetMask(showLogIp(mkBinary(run)).getLogIp());
}

}  // namespace quarvel::reference
