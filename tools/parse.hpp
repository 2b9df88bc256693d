// Turning the calculator's operands into the texts the library reads.
#pragma once

#include "diagnostics.hpp"
#include "input.hpp"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::cli {

// Target is an address text and a mask text, exactly as the library gets them.
struct Target {
  std::string address;
  std::string mask;
};

// maskOfPrefix returns the dotted mask of a prefix length written as one or
// two decimal digits from 0 to 32 ("24" gives "255.255.255.0"), or nothing
// for any other text.
[[nodiscard]] std::optional<std::string> maskOfPrefix(std::string_view text);

// targetOf reads `ADDRESS MASK`, `ADDRESS/MASK` or `ADDRESS/PREFIX`: the
// first '/' splits the address from a prefix length or a mask text. Throws
// UsageError when there is no mask or when there are two.
[[nodiscard]] Target targetOf(const std::string& first, const std::optional<std::string>& second);

// Lines is an input range over the lines of a LineReader, each copied into
// a string as the range is walked, so that a million lines cost the memory
// of one. Read errors throw as LineReader does.
class Lines {
 public:
  explicit Lines(LineReader& in) : in_(&in) {}

  class iterator {
   public:
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(Lines* lines) noexcept : lines_(lines) {}

    [[nodiscard]] const std::string& operator*() const noexcept { return lines_->line_; }
    iterator& operator++() {
      lines_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    [[nodiscard]] friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept {
      return it.atEnd();
    }

   private:
    [[nodiscard]] bool atEnd() const noexcept { return !lines_->more_; }

    Lines* lines_ = nullptr;
  };

  // begin reads the first line; a Lines is walked once.
  [[nodiscard]] iterator begin() {
    next();
    return iterator(this);
  }
  [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }

 private:
  void next() {
    std::string_view line;
    more_ = in_->next(line);
    if (more_) line_.assign(line);
  }

  LineReader* in_;
  std::string line_;
  bool more_ = false;
};

}  // namespace quarvel::cli
