// What the calculator writes on standard error, and the failures that lead
// there. Writing a complaint allocates nothing, so it works when memory has
// run out; every text is made safe for a terminal on the way out.
#pragma once

#include <quarvel/error.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel::cli {

// UsageError is a command line the calculator cannot make sense of; what()
// is a one-line explanation. It leads to exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refusal is input the calculator refuses (a bad entry in a list, a line too
// long, a read error); what() names the text and the fault. Exit status 1.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts in messages are quoted with quoteForMessage (quarvel/error.hpp),
// as the library quotes them, so both cut a long text at the same length.

// complain writes "quarvel: " and the parts on one line of standard error.
// Control bytes and invalid UTF-8 in the parts are escaped (a library
// message may hold a text exactly as given) and a very long line is cut.
// Allocates nothing; a failing standard error is ignored.
void complain(std::string_view first, std::string_view second = {},
              std::string_view third = {}) noexcept;

// errorText returns strerror's text for an errno value without allocating.
[[nodiscard]] const char* errorText(int error) noexcept;

}  // namespace quarvel::cli
