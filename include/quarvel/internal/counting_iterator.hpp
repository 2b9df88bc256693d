// quarvel/internal/counting_iterator.hpp: the iterator of the library's lazy
// ranges, which hold numbers and make each element from its number only
// when it is read. Not part of the public API.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#include <compare>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace quarvel::internal {

// CountingIterator walks a run of numbers and yields make(n), by value, for
// the number n it stands at. Make is a small default-constructible function
// object; the numbers may run up to 2^32, one past the top of the space.
template <class Make>
class CountingIterator {
 public:
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;
  using value_type = std::remove_cvref_t<std::invoke_result_t<const Make&, std::uint64_t>>;
  using difference_type = std::int64_t;
  using reference = value_type;

  CountingIterator() = default;
  CountingIterator(std::uint64_t n, Make make) noexcept : n_(n), make_(make) {}

  [[nodiscard]] value_type operator*() const noexcept(noexcept(make_(n_))) { return make_(n_); }
  [[nodiscard]] value_type operator[](difference_type n) const noexcept(noexcept(make_(n_))) {
    return *(*this + n);
  }

  CountingIterator& operator++() noexcept {
    ++n_;
    return *this;
  }
  CountingIterator operator++(int) noexcept {
    CountingIterator old = *this;
    ++n_;
    return old;
  }
  CountingIterator& operator--() noexcept {
    --n_;
    return *this;
  }
  CountingIterator operator--(int) noexcept {
    CountingIterator old = *this;
    --n_;
    return old;
  }
  CountingIterator& operator+=(difference_type n) noexcept {
    n_ += static_cast<std::uint64_t>(n);
    return *this;
  }
  CountingIterator& operator-=(difference_type n) noexcept {
    n_ -= static_cast<std::uint64_t>(n);
    return *this;
  }
  [[nodiscard]] friend CountingIterator operator+(CountingIterator it, difference_type n) noexcept {
    return it += n;
  }
  [[nodiscard]] friend CountingIterator operator+(difference_type n, CountingIterator it) noexcept {
    return it += n;
  }
  [[nodiscard]] friend CountingIterator operator-(CountingIterator it, difference_type n) noexcept {
    return it -= n;
  }
  [[nodiscard]] friend difference_type operator-(const CountingIterator& a,
                                                 const CountingIterator& b) noexcept {
    return static_cast<difference_type>(a.n_) - static_cast<difference_type>(b.n_);
  }
  // Iterators of one range share their Make: only the numbers are compared.
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) noexcept {
    return a.n_ == b.n_;
  }
  friend auto operator<=>(const CountingIterator& a, const CountingIterator& b) noexcept {
    return a.n_ <=> b.n_;
  }

 private:
  std::uint64_t n_ = 0;
  Make make_{};
};

}  // namespace quarvel::internal
