// _quarvel: the value API under Python. The pure-Python package `quarvel`
// re-exports what is here and adds the few pieces better written in Python.
//
// Every bulk call copies what it reads out of Python objects while it holds
// the GIL, then releases the GIL for the parsing, the set algebra and the
// lookups, and takes it back to make the results; an iterable is read a
// chunk at a time (inChunks), so the copies stay small. A set is held behind a
// shared pointer to an immutable value: an in-place operator swaps the
// pointer, so a bulk call running without the GIL on another thread keeps
// reading the set it started with.
//
// Both families go through one place: Sets holds one set per family and
// Builders one builder per family, and an entry is read into the family it
// names: a text holding a ':' is IPv6, any other IPv4, and the family's
// own reader refuses it with its own message.

#include <pybind11/pybind11.h>

#include <quarvel/address.hpp>
#include <quarvel/count.hpp>

#include <quarvel/error.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/registry.hpp>
#include <quarvel/set.hpp>

#include "dotted_quad.hpp"
#include "value_messages.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace quarvel::python {

namespace {

// ---- errors ---------------------------------------------------------------

[[nodiscard]] std::string_view kindName(Error::Kind kind) noexcept {
  switch (kind) {
    case Error::Kind::InvalidBits:
      return "invalid_bits";
    case Error::Kind::OutOfRange:
      return "out_of_range";
    case Error::Kind::NotAnAddress:
      return "not_an_address";
    case Error::Kind::NotAMask:
      return "not_a_mask";
    case Error::Kind::NotAnInteger:
      return "not_an_integer";
    case Error::Kind::NotAPrefix:
      return "not_a_prefix";
    case Error::Kind::NotAnInterval:
      return "not_an_interval";
  }
  return "unknown";
}

// raiseAddressError sets quarvel.AddressError with the library's message and
// its kind as the attribute `kind`.
void raiseAddressError(const Error& error) {
  const py::object type = py::module_::import("quarvel._quarvel").attr("AddressError");
  py::object instance = type(py::str(error.message()));
  instance.attr("kind") = py::str(std::string(kindName(error.kind())));
  PyErr_SetObject(type.ptr(), instance.ptr());
}

[[noreturn]] void typeError(const std::string& what, py::handle object) {
  throw py::type_error(what + ", not " +
                       std::string(py::str(py::type::handle_of(object).attr("__name__"))));
}

// ---- texts ----------------------------------------------------------------

// textOf returns the bytes of a str (UTF-8) or bytes object, or nullopt for
// any other type. A str that UTF-8 cannot hold (a lone surrogate) is read
// with its surrogates as bytes into scratch, so that the reader refuses it
// with its own message, the bad bytes escaped.
[[nodiscard]] std::optional<std::string_view> textOf(py::handle object, std::string& scratch) {
  PyObject* raw = object.ptr();
  if (PyUnicode_Check(raw)) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(raw, &size);
    if (data != nullptr) return std::string_view(data, static_cast<std::size_t>(size));
    PyErr_Clear();
    const auto encoded =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(raw, "utf-8", "surrogatepass"));
    if (!encoded) throw py::error_already_set();
    scratch.assign(PyBytes_AsString(encoded.ptr()),
                   static_cast<std::size_t>(PyBytes_Size(encoded.ptr())));
    return std::string_view(scratch);
  }
  if (PyBytes_Check(raw)) {
    return std::string_view(PyBytes_AsString(raw), static_cast<std::size_t>(PyBytes_Size(raw)));
  }
  return std::nullopt;
}

// Texts holds many texts in one buffer, copied out of Python objects so that
// they are read without the GIL.
struct Texts {
  std::string bytes;
  std::vector<std::size_t> ends;

  void clear() noexcept {
    bytes.clear();
    ends.clear();
  }

  // reserve makes room for about count addresses or blocks.
  void reserve(std::size_t count) {
    ends.reserve(count);
    bytes.reserve(count * 16);
  }

  void add(std::string_view text) {
    bytes.append(text);
    ends.push_back(bytes.size());
  }
  [[nodiscard]] std::size_t size() const noexcept { return ends.size(); }
  [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(begin, ends[i] - begin);
  }
};

// kChunk is how many items a bulk call reads under the GIL before it
// releases the GIL to work on them: small enough that the texts read stay
// in the cache and no call allocates in proportion to its input for them.
constexpr std::size_t kChunk = 4096;

// isAsciiText tells an exact str of ASCII characters, whose characters are
// read from the object without a call.
[[nodiscard]] bool isAsciiText(PyObject* object) noexcept {
  return PyUnicode_CheckExact(object) && PyUnicode_READY(object) == 0 &&
         PyUnicode_IS_COMPACT_ASCII(object);
}

// HeldTexts holds a chunk of texts where Python keeps them: a view of each
// str or bytes object's characters and a reference to the object, so the
// views stay valid without the GIL whatever another thread does to the list
// they came from (a str's characters never change). Reading a text this way
// costs no copy; only a str that UTF-8 cannot hold is copied. Call clear
// and destroy it with the GIL held.
class HeldTexts {
 public:
  HeldTexts() {
    views_.reserve(kChunk);
    held_.reserve(kChunk);
  }
  HeldTexts(const HeldTexts&) = delete;
  HeldTexts& operator=(const HeldTexts&) = delete;
  HeldTexts(HeldTexts&&) = delete;
  HeldTexts& operator=(HeldTexts&&) = delete;
  ~HeldTexts() { clear(); }

  // add takes over object's reference and returns true when it is a str or
  // bytes, and returns false, leaving object as it was, for any other object.
  [[nodiscard]] bool add(py::object& object) {
    // The common case, an ASCII str, is read from the object without a call.
    // (Built in place: a string_view copied out of an optional stalls on
    // the store of its two halves.)
    if (PyObject* raw = object.ptr(); isAsciiText(raw)) {
      views_.emplace_back(static_cast<const char*>(PyUnicode_DATA(raw)),
                          static_cast<std::size_t>(PyUnicode_GET_LENGTH(raw)));
    } else if (const std::optional<std::string_view> text = textOf(object, scratch_)) {
      if (text->data() == scratch_.data()) {
        views_.emplace_back(copies_.emplace_back(scratch_));
      } else {
        views_.push_back(*text);
      }
    } else {
      return false;
    }
    held_.push_back(object.release().ptr());
    return true;
  }
  // addEmpty stands in for an item that is no text.
  void addEmpty() { views_.emplace_back(); }

  void clear() noexcept {
    for (PyObject* object : held_) Py_DECREF(object);
    held_.clear();
    views_.clear();
    copies_.clear();
  }
  [[nodiscard]] std::size_t size() const noexcept { return views_.size(); }
  [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept { return views_[i]; }

 private:
  std::vector<std::string_view> views_;
  std::vector<PyObject*> held_;
  std::deque<std::string> copies_;  // a deque: adding one moves no other
  std::string scratch_;
};

// lengthHint returns how many items an iterable says it holds, or 0, for
// making room ahead. An iterable's own __len__ or __length_hint__ may say
// anything, so beyond a list or tuple the hint is believed up to 2^20 items
// only; past that, room grows as the items come.
[[nodiscard]] std::size_t lengthHint(py::handle items) {
  if (PyList_CheckExact(items.ptr()) || PyTuple_CheckExact(items.ptr())) {
    return static_cast<std::size_t>(Py_SIZE(items.ptr()));
  }
  const Py_ssize_t hint = PyObject_LengthHint(items.ptr(), 0);
  if (hint < 0) {
    PyErr_Clear();
    return 0;
  }
  return std::min(static_cast<std::size_t>(hint), std::size_t{1} << 20U);
}

// inChunks calls take on every item with the GIL held, and work without the
// GIL after every kChunk items and after the last, each work followed by
// after with the GIL held again. A list or tuple is read
// by index, without the iterator protocol; take may run Python code that
// changes the list, so its size is read again at every step and each item
// is held while take reads it.
template <class Take, class Work, class After>
void inChunks(py::handle items, Take&& take, Work&& work, After&& after) {
  std::size_t taken = 0;
  const auto step = [&](PyObject* item) {
    // take may keep the reference it is handed (HeldTexts does).
    take(py::reinterpret_borrow<py::object>(item));
    if (++taken == kChunk) {
      taken = 0;
      {
        const py::gil_scoped_release unlocked;
        work();
      }
      after();
    }
  };
  PyObject* raw = items.ptr();
  // The items are asked for a few steps ahead: each is an object of its
  // own, seldom in the cache.
  constexpr Py_ssize_t kAhead = 8;
  if (PyList_CheckExact(raw)) {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(raw); ++i) {
      if (i + kAhead < PyList_GET_SIZE(raw)) __builtin_prefetch(PyList_GET_ITEM(raw, i + kAhead));
      step(PyList_GET_ITEM(raw, i));
    }
  } else if (PyTuple_CheckExact(raw)) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(raw); ++i) {
      if (i + kAhead < PyTuple_GET_SIZE(raw)) __builtin_prefetch(PyTuple_GET_ITEM(raw, i + kAhead));
      step(PyTuple_GET_ITEM(raw, i));
    }
  } else {
    for (const py::handle item : py::reinterpret_borrow<py::iterable>(items)) step(item.ptr());
  }
  if (taken > 0) {
    {
      const py::gil_scoped_release unlocked;
      work();
    }
    after();
  }
}

template <class Take, class Work>
void inChunks(py::handle items, Take&& take, Work&& work) {
  inChunks(items, std::forward<Take>(take), std::forward<Work>(work), [] {});
}

// isIpv6Text tells an IPv6 text from an IPv4 one: only IPv6 holds a ':'.
[[nodiscard]] bool isIpv6Text(std::string_view text) noexcept {
  return text.find(':') != std::string_view::npos;
}

// readAddress returns the address text spells, strict IPv4 or IPv6, or
// throws the refusal of the family the text names.
[[nodiscard]] IpAddress readAddress(std::string_view text) {
  // IPv4 first: the strict IPv4 reader takes no ':', and most texts are IPv4.
  if (const std::optional<Ipv4> address = tryParseIpv4(text)) return *address;
  if (!isIpv6Text(text)) return parseIpv4(text);
  if (const std::optional<Ipv6> address = tryParseIpv6(text)) return *address;
  return parseIpv6(text);
}

// readEntry returns the interval of an entry text of either family, or
// throws the refusal of the family the text names.
template <class Visit>
void readEntry(std::string_view text, EntryOptions options, Visit&& visit) {
  if (const std::optional<Interval> entry = tryParseEntry(text, Spelling::strict, options)) {
    visit(*entry);
    return;
  }
  if (!isIpv6Text(text)) {
    visit(parseEntry(text, Spelling::strict, options));
    return;
  }
  if (const std::optional<Interval6> entry = tryParseEntry6(text, options)) {
    visit(*entry);
    return;
  }
  visit(parseEntry6(text, options));
}

// ---- families -------------------------------------------------------------

// IndexCache holds the index of one family's set, built by the first call
// that wants one (a contains_many of many addresses) and kept while the set
// lives: a set behind a Shared never changes, so every later call reuses it
// instead of building it again (about half a millisecond for 10^5
// intervals). Calls on many threads may ask at once; the lock makes one
// build. A copy starts empty, as a copied set lives elsewhere, and a cache
// never makes two sets unequal.
template <class Set, class Index>
class IndexCache {
 public:
  IndexCache() = default;
  IndexCache(const IndexCache& /*other*/) noexcept {}
  IndexCache(IndexCache&& /*other*/) noexcept {}
  IndexCache& operator=(const IndexCache& other) noexcept {
    if (this != &other) forget();
    return *this;
  }
  IndexCache& operator=(IndexCache&& other) noexcept {
    if (this != &other) forget();
    return *this;
  }
  ~IndexCache() = default;

  // of returns the index of set, the set this cache's owner holds; call it
  // without the GIL (a build takes O(n)). Throws std::bad_alloc only.
  [[nodiscard]] const Index& of(const Set& set) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!index_) index_ = std::make_unique<const Index>(set);
    return *index_;
  }

  friend bool operator==(const IndexCache& /*a*/, const IndexCache& /*b*/) noexcept { return true; }

 private:
  void forget() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    index_.reset();
  }

  mutable std::mutex mutex_;
  mutable std::unique_ptr<const Index> index_;
};

// Sets is a set of addresses of both families: one set per family, and
// the indexes that many lookups build of them.
struct Sets {
  Sets() = default;
  Sets(AddressSet four, AddressSet6 six) : v4(std::move(four)), v6(std::move(six)) {}

  AddressSet v4;
  AddressSet6 v6;
  IndexCache<AddressSet, AddressSetIndex> index4;
  IndexCache<AddressSet6, AddressSetIndex6> index6;

  [[nodiscard]] bool empty() const noexcept { return v4.empty() && v6.empty(); }
  friend bool operator==(const Sets&, const Sets&) = default;
};

// Builders collects the entries of both families.
struct Builders {
  AddressSet::Builder v4;
  AddressSet6::Builder v6;

  void add(const Sets& sets) {
    v4.add(sets.v4);
    v6.add(sets.v6);
  }
  void add(IpAddress address) {
    if (address.isIpv6()) {
      v6.add(address.ipv6());
    } else {
      v4.add(address.ipv4());
    }
  }
  void add(Interval interval) { v4.add(interval); }
  void add(Interval6 interval) { v6.add(interval); }
  [[nodiscard]] Sets build() { return {v4.build(), v6.build()}; }
};

// combine applies a binary set operation to each family.
template <class Op>
[[nodiscard]] Sets combine(const Sets& a, const Sets& b, Op op) {
  return {op(a.v4, b.v4), op(a.v6, b.v6)};
}

// The set operations as objects, so that one template takes both families.
struct Unite {
  template <class S>
  [[nodiscard]] S operator()(const S& a, const S& b) const {
    return unite(a, b);
  }
};
struct Intersect {
  template <class S>
  [[nodiscard]] S operator()(const S& a, const S& b) const {
    return intersect(a, b);
  }
};
struct Subtract {
  template <class S>
  [[nodiscard]] S operator()(const S& a, const S& b) const {
    return subtract(a, b);
  }
};
struct SymmetricDifference {
  template <class S>
  [[nodiscard]] S operator()(const S& a, const S& b) const {
    return subtract(unite(a, b), intersect(a, b));
  }
};

// Kinds holds the ipaddress classes an entry may be, looked up once a call.
struct Kinds {
  py::object module = py::module_::import("ipaddress");
  py::object address4 = module.attr("IPv4Address");
  py::object network4 = module.attr("IPv4Network");
  py::object interface4 = module.attr("IPv4Interface");
  py::object address6 = module.attr("IPv6Address");
  py::object network6 = module.attr("IPv6Network");
  py::object interface6 = module.attr("IPv6Interface");
};

[[nodiscard]] Ipv4 ipv4OfObject(py::handle address) {
  return Ipv4(py::cast<std::uint32_t>(py::int_(py::reinterpret_borrow<py::object>(address))));
}

// ipv6OfObject reads an ipaddress IPv6 address by its int (a scope is not
// part of the address).
[[nodiscard]] Ipv6 ipv6OfObject(py::handle address) {
  const py::int_ value(py::reinterpret_borrow<py::object>(address));
  const py::int_ sixtyFour(64);
  const auto high =
      py::reinterpret_steal<py::object>(PyNumber_Rshift(value.ptr(), sixtyFour.ptr()));
  if (!high) throw py::error_already_set();
  return {py::cast<std::uint64_t>(high), PyLong_AsUnsignedLongLongMask(value.ptr())};
}

// pyIntOf returns the 128-bit value of an address as a Python int.
[[nodiscard]] py::object pyIntOf(std::uint64_t high, std::uint64_t low) {
  const py::int_ top(high);
  const py::int_ sixtyFour(64);
  const auto shifted =
      py::reinterpret_steal<py::object>(PyNumber_Lshift(top.ptr(), sixtyFour.ptr()));
  if (!shifted) throw py::error_already_set();
  const py::int_ bottom(low);
  auto sum = py::reinterpret_steal<py::object>(PyNumber_Or(shifted.ptr(), bottom.ptr()));
  if (!sum) throw py::error_already_set();
  return sum;
}

// addressOf returns the address a str, bytes or ipaddress address names.
[[nodiscard]] IpAddress addressOf(py::handle object, const Kinds& kinds, std::string& scratch) {
  if (const std::optional<std::string_view> text = textOf(object, scratch)) {
    return readAddress(*text);
  }
  if (py::isinstance(object, kinds.address4) && !py::isinstance(object, kinds.interface4)) {
    return ipv4OfObject(object);
  }
  if (py::isinstance(object, kinds.address6) && !py::isinstance(object, kinds.interface6)) {
    return ipv6OfObject(object);
  }
  typeError("an address must be a str or an ipaddress address", object);
}

// addInterval adds first..last to builders. A first address above the last,
// or ends of two families, is refused as the interval readers refuse the
// text "first-last".
void addInterval(Builders& builders, IpAddress first, IpAddress last) {
  const std::string text = toString(first) + "-" + toString(last);
  if (first.isIpv4() && last.isIpv4()) {
    if (last.ipv4() < first.ipv4()) (void)parseInterval(text);
    builders.v4.add(Interval{first.ipv4(), last.ipv4()});
    return;
  }
  if (first.isIpv6() && last.isIpv6()) {
    if (last.ipv6() < first.ipv6()) (void)parseInterval6(text);
    builders.v6.add(Interval6{first.ipv6(), last.ipv6()});
    return;
  }
  if (first.isIpv4()) (void)parseInterval(text);
  (void)parseInterval6(text);
  throw Error(Error::Kind::NotAnInterval,
              "not an interval: " + internal::quoteText(text) + " (the ends are of two families)");
}

class PySet;

// EntryReader reads the entries of an iterable: texts are copied into a
// buffer to be parsed without the GIL, every other entry is read at once.
class EntryReader {
 public:
  explicit EntryReader(EntryOptions options) : options_(options) {}

  // reserve makes room for about count entries.
  void reserve(std::size_t count) {
    texts_.reserve(std::min(count, kChunk));
    builders_.v4.reserve(count);
  }
  // take reads one entry; throws TypeError for what no entry is.
  void take(py::handle entry);
  // parse reads the texts taken so far into the builders; call it without
  // the GIL.
  void parse() {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      readEntry(texts_[i], options_, [this](auto entry) { builders_.add(entry); });
    }
    texts_.clear();
  }
  // build parses the last texts and builds the sets; call it without the GIL.
  [[nodiscard]] Sets build() {
    parse();
    return builders_.build();
  }

 private:
  EntryOptions options_;
  Kinds kinds_;
  Texts texts_;
  Builders builders_;
  std::string scratch_;
};

// Shared is a set as a PySet holds it: immutable, shared by its readers.
using Shared = std::shared_ptr<const Sets>;

// PySet is quarvel.IPSet.
class PySet {
 public:
  PySet() : sets_(std::make_shared<const Sets>()) {}
  explicit PySet(Sets sets) : sets_(std::make_shared<const Sets>(std::move(sets))) {}

  // shared returns the set's value by a new reference: a caller that
  // releases the GIL keeps reading it while another thread swaps the set.
  [[nodiscard]] Shared shared() const noexcept { return sets_; }
  void replace(Sets sets) { sets_ = std::make_shared<const Sets>(std::move(sets)); }

 private:
  Shared sets_;
};

void EntryReader::take(py::handle entry) {
  if (const std::optional<std::string_view> text = textOf(entry, scratch_)) {
    texts_.add(*text);
    return;
  }
  if (py::isinstance<PySet>(entry)) {
    builders_.add(*py::cast<const PySet&>(entry).shared());
    return;
  }
  // An interface stands for its network, as ipaddress's collapse takes it.
  const bool interface4 = py::isinstance(entry, kinds_.interface4);
  const bool interface6 = !interface4 && py::isinstance(entry, kinds_.interface6);
  const py::object network = interface4 || interface6 ? py::object(entry.attr("network"))
                                                      : py::reinterpret_borrow<py::object>(entry);
  if (interface4 || py::isinstance(network, kinds_.network4)) {
    builders_.v4.add(Prefix::containing(ipv4OfObject(network.attr("network_address")),
                                        py::cast<int>(network.attr("prefixlen"))));
    return;
  }
  if (interface6 || py::isinstance(network, kinds_.network6)) {
    builders_.v6.add(Prefix6::containing(ipv6OfObject(network.attr("network_address")),
                                         py::cast<int>(network.attr("prefixlen"))));
    return;
  }
  if (py::isinstance(entry, kinds_.address4)) {
    builders_.v4.add(ipv4OfObject(entry));
    return;
  }
  if (py::isinstance(entry, kinds_.address6)) {
    builders_.v6.add(ipv6OfObject(entry));
    return;
  }
  if (py::isinstance<py::tuple>(entry) || py::isinstance<py::list>(entry)) {
    const auto pair = py::reinterpret_borrow<py::sequence>(entry);
    if (pair.size() == 2) {
      const IpAddress first = addressOf(pair[0], kinds_, scratch_);
      const IpAddress last = addressOf(pair[1], kinds_, scratch_);
      addInterval(builders_, first, last);
      return;
    }
  }
  typeError(
      "an entry must be a str, an ipaddress address or network, a (first, last) pair or an "
      "IPSet",
      entry);
}

[[nodiscard]] EntryOptions hostBits(bool strict) noexcept {
  return {strict ? HostBits::refuse : HostBits::allow};
}

// setOf reads every entry of an iterable into a set.
[[nodiscard]] Sets setOf(const py::iterable& entries, bool strict) {
  EntryReader reader(hostBits(strict));
  reader.reserve(lengthHint(entries));
  inChunks(
      entries, [&](py::handle entry) { reader.take(entry); }, [&] { reader.parse(); });
  const py::gil_scoped_release unlocked;
  return reader.build();
}

// ---- list files -------------------------------------------------------------

// kMaxLine is the calculator's longest list line, without its line ending.
constexpr std::size_t kMaxLine = std::size_t{64} << 10U;

[[nodiscard]] std::string_view trimmedBlanks(std::string_view text) noexcept {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// readFileBytes returns the whole file; errno is set where it returns nullopt.
[[nodiscard]] std::optional<std::string> readFileBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  std::array<char, 1U << 16U> chunk{};
  while (true) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
    bytes.append(chunk.data(), n);
    if (n < chunk.size()) break;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    errno = error == 0 ? EIO : error;
    return std::nullopt;
  }
  return bytes;
}

// listOf reads a list file's bytes as the calculator reads a list: one entry
// a line, LF or CRLF, a UTF-8 byte-order mark at the start skipped, blanks
// around an entry and '#' comments dropped, blank lines skipped; a bad line
// throws its Error with "NAME:LINE: " before the message.
[[nodiscard]] Sets listOf(std::string_view bytes, const std::string& name, bool strict) {
  const EntryOptions options = hostBits(strict);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  Builders builders;
  AddressSet::Builder& builder = builders.v4;
  builder.reserve(std::min<std::size_t>(bytes.size() / 12, std::size_t{1} << 24U));
  // Entries that start inside or right after the run before join it: a
  // sorted list reaches the builder as its few runs.
  std::optional<Interval> run;
  std::uint64_t lineNumber = 0;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view line = bytes.substr(0, newline);
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto where = [&] { return name + ":" + std::to_string(lineNumber) + ": "; };
    if (line.size() > kMaxLine) {
      throw Error(Error::Kind::NotAnAddress,
                  where() + "line longer than 64 KiB; no entry is that long");
    }
    const std::string_view text = trimmedBlanks(line.substr(0, line.find('#')));
    if (text.empty()) continue;
    std::optional<Interval> entry;
    if (isIpv6Text(text)) {
      if (const std::optional<Interval6> entry6 = tryParseEntry6(text, options)) {
        builders.v6.add(*entry6);
        continue;
      }
    } else {
      entry = tryParseEntry(text, Spelling::strict, options);
    }
    if (!entry) {
      try {
        readEntry(text, options, [](auto) {});
        throw internal::valueError(Error::Kind::NotAnAddress, "not an entry", text, "unread");
      } catch (const Error& e) {
        throw Error(e.kind(), where() + e.message());
      }
    }
    if (run && run->first <= entry->first &&
        entry->first.value() <= std::uint64_t{run->last.value()} + 1) {
      run->last = std::max(run->last, entry->last);
      continue;
    }
    if (run) builder.add(*run);
    run = entry;
  }
  if (run) builder.add(*run);
  return builders.build();
}

// ---- output ---------------------------------------------------------------

// textOf returns the library's text of a block, interval or address.
template <std::size_t MaxText, class Value>
[[nodiscard]] py::str textOf(Value value) {
  std::array<char, MaxText> buffer{};
  const char* end = formatTo(value, buffer.data());
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// blocksOf returns the fewest blocks covering the sets, IPv4 first, as str
// or as ipaddress networks.
[[nodiscard]] py::object pyIntOf(Ipv4 address) { return py::int_(address.value()); }
[[nodiscard]] py::object pyIntOf(Ipv6 address) { return pyIntOf(address.high(), address.low()); }

[[nodiscard]] py::list blocksOf(const Sets& sets, bool asObjects) {
  std::vector<Prefix> blocks;
  std::vector<Prefix6> blocks6;
  {
    const py::gil_scoped_release unlocked;
    for (const Prefix block : sets.v4.prefixes()) blocks.push_back(block);
    for (const Prefix6 block : sets.v6.prefixes()) blocks6.push_back(block);
  }
  py::list out(blocks.size() + blocks6.size());
  const std::size_t base = blocks.size();
  if (asObjects) {
    const py::object ipaddress = py::module_::import("ipaddress");
    const py::object network = ipaddress.attr("IPv4Network");
    const py::object network6 = ipaddress.attr("IPv6Network");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      out[i] = network(py::make_tuple(pyIntOf(blocks[i].network()), blocks[i].length()));
    }
    for (std::size_t i = 0; i < blocks6.size(); ++i) {
      out[base + i] = network6(py::make_tuple(pyIntOf(blocks6[i].network()), blocks6[i].length()));
    }
    return out;
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) out[i] = textOf<kMaxPrefixText>(blocks[i]);
  for (std::size_t i = 0; i < blocks6.size(); ++i) {
    out[base + i] = textOf<kMaxPrefix6Text>(blocks6[i]);
  }
  return out;
}

// appendRanges appends one family's intervals to out, as str or pairs of
// ipaddress addresses.
template <std::size_t MaxText, class Interval_>
void appendRanges(py::list& out, std::span<const Interval_> intervals, const py::object& address) {
  for (const Interval_ interval : intervals) {
    if (address.is_none()) {
      out.append(textOf<MaxText>(interval));
    } else {
      out.append(py::make_tuple(address(pyIntOf(interval.first)), address(pyIntOf(interval.last))));
    }
  }
}

[[nodiscard]] py::list rangesOf(const Sets& sets, bool asObjects) {
  py::list out;
  py::object address4 = py::none();
  py::object address6 = py::none();
  if (asObjects) {
    const py::object ipaddress = py::module_::import("ipaddress");
    address4 = ipaddress.attr("IPv4Address");
    address6 = ipaddress.attr("IPv6Address");
  }
  appendRanges<kMaxIntervalText>(out, sets.v4.intervals(), address4);
  appendRanges<kMaxInterval6Text>(out, sets.v6.intervals(), address6);
  return out;
}

// ---- lookups --------------------------------------------------------------

// Lookup answers contains over one set family, through the set's index
// when many addresses are asked of a large set.
template <class Set, class Index>
class Lookup {
 public:
  Lookup(const Set& set, const IndexCache<Set, Index>& cache, std::size_t queries) : set_(&set) {
    if (queries >= 4096 && set.intervals().size() >= 64) index_ = &cache.of(set);
  }
  template <class Address>
  [[nodiscard]] bool contains(Address address) const noexcept {
    return index_ ? index_->contains(address) : set_->contains(address);
  }
  // containsEach answers contains for every address at once: through the
  // index, whose batched lookup overlaps the memory reads of many addresses.
  template <class Address>
  void containsEach(std::span<const Address> addresses, std::span<bool> out) const {
    if (index_) {
      index_->containsEach(addresses, out);
      return;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) out[i] = set_->contains(addresses[i]);
  }

 private:
  const Set* set_;
  const Index* index_ = nullptr;  // the cache's, or none
};

// Lookups answers contains over both families.
class Lookups {
 public:
  Lookups(const Sets& sets, std::size_t queries)
      : v4_(sets.v4, sets.index4, queries), v6_(sets.v6, sets.index6, queries) {}
  [[nodiscard]] bool contains(IpAddress address) const noexcept {
    return address.isIpv6() ? v6_.contains(address.ipv6()) : v4_.contains(address.ipv4());
  }
  [[nodiscard]] bool contains(Ipv4 address) const noexcept { return v4_.contains(address); }
  void containsEach(std::span<const Ipv4> addresses, std::span<bool> out) const {
    v4_.containsEach(addresses, out);
  }

 private:
  Lookup<AddressSet, AddressSetIndex> v4_;
  Lookup<AddressSet6, AddressSetIndex6> v6_;
};

// readNative reads one native integer of size bytes (1, 2, 4 or 8) as the
// widest of the four types.
template <class T1, class T2, class T4, class T8>
[[nodiscard]] auto readNative(const unsigned char* at, std::size_t size) noexcept {
  const auto read = [at]<class T>(T value) {
    std::memcpy(&value, at, sizeof value);
    return static_cast<T8>(value);
  };
  switch (size) {
    case 1:
      return read(T1{});
    case 2:
      return read(T2{});
    case 4:
      return read(T4{});
    default:
      return read(T8{});
  }
}

// BufferAddresses holds the IPv4 addresses of a one-dimensional buffer of
// native integers while its view is held: a buffer of aligned 32-bit
// unsigned values (array('I'), numpy uint32) is read in place, without a
// copy, any other integer format is checked and copied. The exporter keeps
// the memory in place while the view is held (an array refuses to resize),
// so the addresses are read without the GIL.
class BufferAddresses {
 public:
  BufferAddresses(const BufferAddresses&) = delete;
  BufferAddresses& operator=(const BufferAddresses&) = delete;
  BufferAddresses(BufferAddresses&&) = delete;
  BufferAddresses& operator=(BufferAddresses&&) = delete;
  ~BufferAddresses() { PyBuffer_Release(&view_); }

  // of returns the addresses of values, or nullptr when it offers no
  // buffer; throws TypeError for a buffer of another format and
  // AddressError for an integer that is no IPv4 address.
  [[nodiscard]] static std::unique_ptr<BufferAddresses> of(py::handle values) {
    if (PyUnicode_Check(values.ptr()) || PyBytes_Check(values.ptr()) ||
        !PyObject_CheckBuffer(values.ptr())) {
      return nullptr;
    }
    std::unique_ptr<BufferAddresses> out(new BufferAddresses);
    if (PyObject_GetBuffer(values.ptr(), &out->view_, PyBUF_FORMAT | PyBUF_ND) != 0) {
      out->view_.obj = nullptr;  // nothing to release
      throw py::error_already_set();
    }
    out->read();
    return out;
  }

  [[nodiscard]] std::span<const std::uint32_t> values() const noexcept { return values_; }

 private:
  BufferAddresses() = default;

  void read() {
    std::string_view format = view_.format == nullptr ? "B" : view_.format;
    if (format.starts_with('@') || format.starts_with('=')) format.remove_prefix(1);
    constexpr std::string_view kSigned = "bhilqn";
    constexpr std::string_view kUnsigned = "BHILQN";
    const bool isSigned = format.size() == 1 && kSigned.find(format[0]) != std::string_view::npos;
    const bool isUnsigned =
        format.size() == 1 && kUnsigned.find(format[0]) != std::string_view::npos;
    const auto itemSize = view_.itemsize;
    if (view_.ndim > 1) {
      throw py::type_error("contains_many takes a one-dimensional buffer of integers, not one of " +
                           std::to_string(view_.ndim) + " dimensions");
    }
    if ((!isSigned && !isUnsigned) ||
        (itemSize != 1 && itemSize != 2 && itemSize != 4 && itemSize != 8)) {
      throw py::type_error(
          "contains_many takes a one-dimensional buffer of integers, not format '" +
          std::string(view_.format == nullptr ? "B" : view_.format) + "'");
    }
    const auto size = static_cast<std::size_t>(itemSize);
    const std::size_t count = static_cast<std::size_t>(view_.len) / size;
    const auto* bytes = static_cast<const unsigned char*>(view_.buf);
    // Every 32-bit unsigned value is an address: read them where they are.
    if (isUnsigned && size == sizeof(std::uint32_t) &&
        reinterpret_cast<std::uintptr_t>(bytes) % alignof(std::uint32_t) == 0) {
      values_ = std::span(reinterpret_cast<const std::uint32_t*>(bytes), count);
      return;
    }
    copied_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* at = bytes + i * size;
      const std::int64_t signedValue =
          isSigned ? readNative<std::int8_t, std::int16_t, std::int32_t, std::int64_t>(at, size)
                   : 0;
      const bool negative = isSigned && signedValue < 0;
      const std::uint64_t raw =
          isSigned
              ? static_cast<std::uint64_t>(signedValue)
              : readNative<std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t>(at, size);
      if (negative || raw > 0xFFFFFFFFULL) {
        const std::string value = negative ? "a negative integer" : std::to_string(raw);
        throw Error(Error::Kind::NotAnAddress, "not an IPv4 address: " + value + " at index " +
                                                   std::to_string(i) + " (0 to 4294967295)");
      }
      copied_[i] = static_cast<std::uint32_t>(raw);
    }
    values_ = copied_;
  }

  Py_buffer view_{};
  std::vector<std::uint32_t> copied_;
  std::span<const std::uint32_t> values_;
};

// newByteArray returns a new bytearray of size bytes and where they are: a
// new object no other code holds, so its bytes may be written without the GIL.
[[nodiscard]] std::pair<py::object, char*> newByteArray(std::size_t size) {
  auto array = py::reinterpret_steal<py::object>(
      PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
  if (!array) throw py::error_already_set();
  return {array, PyByteArray_AS_STRING(array.ptr())};
}

// boolList returns found as a list of bools. The list holds the two bool
// objects only, so each gets the references of all its places at once,
// not one by one.
[[nodiscard]] py::object boolList(const std::vector<char>& found) {
  auto list = py::reinterpret_steal<py::object>(PyList_New(static_cast<Py_ssize_t>(found.size())));
  if (!list) throw py::error_already_set();
  PyObject** items = reinterpret_cast<PyListObject*>(list.ptr())->ob_item;
  // Picked by index, not by a branch: answers to random addresses are as
  // random as a coin, and a branch on each mispredicts every other time.
  const std::array<PyObject*, 2> bools = {Py_False, Py_True};
  Py_ssize_t trues = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto answer = static_cast<std::size_t>(found[i] != 0);
    trues += static_cast<Py_ssize_t>(answer);
    items[i] = bools[answer];
  }
  const auto falses = static_cast<Py_ssize_t>(found.size()) - trues;
  Py_SET_REFCNT(Py_True, Py_REFCNT(Py_True) + trues);
  Py_SET_REFCNT(Py_False, Py_REFCNT(Py_False) + falses);
  return list;
}

// boolView returns a bytearray's bytes, each 0 or 1, as a memoryview of
// format '?'.
[[nodiscard]] py::object boolView(const py::object& bytes) {
  return py::reinterpret_steal<py::object>(PyMemoryView_FromObject(bytes.ptr())).attr("cast")("?");
}

[[nodiscard]] py::object containsMany(const PySet& self, const py::object& values, bool asBuffer) {
  const Shared sets = self.shared();
  if (const std::unique_ptr<BufferAddresses> buffer = BufferAddresses::of(values)) {
    const std::span<const std::uint32_t> addresses = buffer->values();
    auto [answers, found] = newByteArray(addresses.size());
    {
      const py::gil_scoped_release unlocked;
      const Lookup<AddressSet, AddressSetIndex> lookup(sets->v4, sets->index4, addresses.size());
      std::array<Ipv4, kChunk> chunk;
      std::array<bool, kChunk> in{};
      for (std::size_t start = 0; start < addresses.size(); start += kChunk) {
        const std::size_t n = std::min(kChunk, addresses.size() - start);
        for (std::size_t i = 0; i < n; ++i) chunk[i] = Ipv4(addresses[start + i]);
        lookup.containsEach(std::span<const Ipv4>(chunk.data(), n), std::span<bool>(in.data(), n));
        for (std::size_t i = 0; i < n; ++i) found[start + i] = static_cast<char>(in[i]);
      }
    }
    return boolView(answers);
  }
  if (!py::isinstance<py::iterable>(values)) {
    typeError("contains_many takes a sequence of addresses or a buffer of integers", values);
  }
  // Nearly every item is an exact ASCII str of an IPv4 address. Such a str
  // is taken by where its characters end (`ends`), and a run of them is
  // read in one call to the library's quad reader, which loads the 16 bytes
  // before each end: a str's header comes before its characters, so they
  // are the str's own. The run is read while the GIL is held and before any
  // item that may run Python code is taken (that code could free an item
  // of the list), so each str is alive without a reference of ours, and no
  // item's reference count is written. The chunk's addresses are then looked
  // up together without the GIL. Any other item is an "other": its text is
  // held (HeldTexts) and read without the GIL, an ipaddress object is read
  // at once; it looks up 0.0.0.0 in the batch and is then answered on its
  // own.
  const Kinds kinds;
  std::unique_ptr<const Lookups> lookup;
  {
    const std::size_t queries = lengthHint(values);
    const py::gil_scoped_release unlocked;
    lookup = std::make_unique<const Lookups>(*sets, std::max(queries, kChunk));
  }
  struct Other {
    std::size_t at;                    // where in the chunk
    std::optional<IpAddress> address;  // an object's, or nullopt for the next held text
  };
  // The chunk's state, some 24 KiB: on the heap, as a call may nest in
  // another thread's stack.
  static constexpr std::size_t kRun = 64;
  struct Chunk {
    std::array<Ipv4, kChunk> batch;
    std::array<bool, kChunk> in;
    // The run of strs taken by their ends, not read yet: each one's end,
    // object, and place in the chunk; and their readings. A run is read
    // every kRun strs, so that these stay in the nearest cache.
    std::array<internal::TextEnd, kRun> ends;
    std::array<PyObject*, kRun> objects;
    std::array<std::size_t, kRun> slots;
    std::array<std::uint64_t, kRun> packed;
  };
  const auto chunk = std::make_unique<Chunk>();
  std::size_t taken = 0;
  std::size_t run = 0;
  std::vector<Other> others;
  HeldTexts texts;
  std::string scratch;
  std::vector<char> found;
  found.reserve(lengthHint(values));
  const auto takeOther = [&](py::object value, std::size_t at) {
    chunk->batch[at] = Ipv4();
    if (texts.add(value)) {
      others.push_back({at, std::nullopt});
    } else {
      others.push_back({at, addressOf(value, kinds, scratch)});
    }
  };
  // readRun reads the run of strs; one that is not a strict IPv4 address
  // (an IPv6 one, or a refusal to come) becomes an other. None runs code.
  const auto readRun = [&] {
    internal::parseCanonicalQuadsAtEnds(std::span(chunk->ends.data(), run), chunk->packed.data());
    for (std::size_t k = 0; k < run; ++k) {
      if (const std::uint64_t packed = chunk->packed[k]; packed != 0) {
        chunk->batch[chunk->slots[k]] = Ipv4(static_cast<std::uint32_t>(packed));
      } else {
        takeOther(py::reinterpret_borrow<py::object>(chunk->objects[k]), chunk->slots[k]);
      }
    }
    run = 0;
  };
  // takeQuick puts an exact ASCII str in the run; false for any other item.
  const auto takeQuick = [&](PyObject* raw) {
    if (!isAsciiText(raw)) return false;
    const auto size = static_cast<std::size_t>(PyUnicode_GET_LENGTH(raw));
    chunk->ends[run] = {static_cast<const char*>(PyUnicode_DATA(raw)) + size, size};
    chunk->objects[run] = raw;
    chunk->slots[run] = taken++;
    if (++run == kRun) readRun();
    return true;
  };
  const auto work = [&] {
    const std::size_t n = taken;
    lookup->containsEach(std::span<const Ipv4>(chunk->batch.data(), n),
                         std::span<bool>(chunk->in.data(), n));
    std::size_t next = 0;
    for (const Other& other : others) {
      chunk->in[other.at] =
          lookup->contains(other.address ? *other.address : readAddress(texts[next++]));
    }
    found.insert(found.end(), chunk->in.begin(),
                 chunk->in.begin() + static_cast<std::ptrdiff_t>(n));
    taken = 0;
    others.clear();
  };
  PyObject* raw = values.ptr();
  if (PyList_CheckExact(raw) || PyTuple_CheckExact(raw)) {
    const bool list = PyList_CheckExact(raw);
    // A list's size and items are read again at every step: an item's
    // __index__ or __str__ may change the list.
    const auto size = [&] { return list ? PyList_GET_SIZE(raw) : PyTuple_GET_SIZE(raw); };
    const auto item = [&](Py_ssize_t i) {
      return list ? PyList_GET_ITEM(raw, i) : PyTuple_GET_ITEM(raw, i);
    };
    // No item is asked for ahead: strs made one after another lie one after
    // another, which the processor's own prefetcher follows, and asking
    // for each item 8 to 32 steps ahead took 5 % more time.
    for (Py_ssize_t i = 0; i < size(); ++i) {
      if (PyObject* const value = item(i); !takeQuick(value)) {
        readRun();
        takeOther(py::reinterpret_borrow<py::object>(value), taken++);
      }
      if (taken == kChunk) {
        readRun();
        {
          const py::gil_scoped_release unlocked;
          work();
        }
        texts.clear();
      }
    }
    if (taken > 0) {
      readRun();
      {
        const py::gil_scoped_release unlocked;
        work();
      }
      texts.clear();
    }
  } else {
    // Any other iterable hands over items it may not keep: each str is read
    // as it comes, a run of one.
    const auto take = [&](py::object value) {
      if (takeQuick(value.ptr())) {
        readRun();
      } else {
        takeOther(std::move(value), taken++);
      }
    };
    // The held texts are let go after each chunk, with the GIL held.
    inChunks(values, take, work, [&] { texts.clear(); });
  }
  if (asBuffer) {
    auto [answers, bytes] = newByteArray(found.size());
    std::memcpy(bytes, found.data(), found.size());
    return boolView(answers);
  }
  return boolList(found);
}

// containsItem answers `item in set` for an address, block or interval.
[[nodiscard]] bool containsItem(const PySet& self, const py::handle item) {
  const Shared sets = self.shared();
  std::string scratch;
  if (const std::optional<std::string_view> text = textOf(item, scratch)) {
    if (!isIpv6Text(*text)) {
      if (const std::optional<Ipv4> address = tryParseIpv4(*text)) {
        return sets->v4.contains(*address);
      }
    }
    bool found = false;
    readEntry(*text, EntryOptions{}, [&](auto entry) {
      if constexpr (std::is_same_v<decltype(entry), Interval>) {
        found = sets->v4.contains(entry);
      } else {
        found = sets->v6.contains(entry);
      }
    });
    return found;
  }
  const Kinds kinds;
  if (py::isinstance(item, kinds.address4) && !py::isinstance(item, kinds.interface4)) {
    return sets->v4.contains(ipv4OfObject(item));
  }
  if (py::isinstance(item, kinds.address6) && !py::isinstance(item, kinds.interface6)) {
    return sets->v6.contains(ipv6OfObject(item));
  }
  if (py::isinstance(item, kinds.network4)) {
    return sets->v4.contains(Prefix::containing(ipv4OfObject(item.attr("network_address")),
                                                py::cast<int>(item.attr("prefixlen"))));
  }
  if (py::isinstance(item, kinds.network6)) {
    return sets->v6.contains(Prefix6::containing(ipv6OfObject(item.attr("network_address")),
                                                 py::cast<int>(item.attr("prefixlen"))));
  }
  typeError("`in` takes a str, an ipaddress address or an ipaddress network", item);
}

// ---- pickling -------------------------------------------------------------

// A pickled set is (2, bytes4, bytes6): the IPv4 intervals as pairs of
// big-endian 32-bit values, the IPv6 intervals as pairs of big-endian
// 128-bit values. (1, bytes4), the state of IPv4-only versions, still
// reads. Reading one rebuilds the set through a Builder, so no state,
// however damaged, makes a set that is not canonical.
constexpr int kPickleFormat = 2;
constexpr int kPickleFormat4 = 1;

void putBig(std::string& bytes, std::uint64_t value, std::size_t width) {
  for (std::size_t k = 0; k < width; ++k) {
    bytes.push_back(static_cast<char>(value >> (8 * (width - 1 - k))));
  }
}

[[nodiscard]] std::uint64_t getBig(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < width; ++k) {
    value = (value << 8U) | static_cast<unsigned char>(bytes[at + k]);
  }
  return value;
}

[[nodiscard]] py::tuple stateOf(const PySet& self) {
  const Shared sets = self.shared();
  std::string bytes4;
  bytes4.reserve(sets->v4.intervals().size() * 8);
  for (const Interval interval : sets->v4.intervals()) {
    putBig(bytes4, interval.first.value(), 4);
    putBig(bytes4, interval.last.value(), 4);
  }
  std::string bytes6;
  bytes6.reserve(sets->v6.intervals().size() * 32);
  for (const Interval6 interval : sets->v6.intervals()) {
    for (const Ipv6 end : {interval.first, interval.last}) {
      putBig(bytes6, end.high(), 8);
      putBig(bytes6, end.low(), 8);
    }
  }
  return py::make_tuple(kPickleFormat, py::bytes(bytes4), py::bytes(bytes6));
}

[[noreturn]] void notAState() { throw py::value_error("not a pickled IPSet state"); }

// addState adds the intervals of one family's state bytes to builder.
template <class Builder, class Address, std::size_t Width>
void addState(Builder& builder, std::string_view bytes) {
  if (bytes.size() % (2 * Width) != 0) notAState();
  builder.reserve(bytes.size() / (2 * Width));
  const auto read = [&](std::size_t at) {
    if constexpr (Width == 4) {
      return Address(static_cast<std::uint32_t>(getBig(bytes, at, 4)));
    } else {
      return Address(getBig(bytes, at, 8), getBig(bytes, at + 8, 8));
    }
  };
  for (std::size_t at = 0; at < bytes.size(); at += 2 * Width) {
    const Address first = read(at);
    const Address last = read(at + Width);
    if (last < first) notAState();
    builder.add(BasicInterval<Address>{first, last});
  }
}

[[nodiscard]] PySet setOfState(const py::object& object) {
  if (!py::isinstance<py::tuple>(object)) notAState();
  const auto state = py::reinterpret_borrow<py::tuple>(object);
  if (state.empty() || !py::isinstance<py::int_>(state[0])) notAState();
  const int format = py::cast<int>(state[0]);
  const std::size_t parts = format == kPickleFormat ? 3 : format == kPickleFormat4 ? 2 : 0;
  if (parts == 0 || state.size() != parts) notAState();
  for (std::size_t i = 1; i < parts; ++i) {
    if (!py::isinstance<py::bytes>(state[i])) notAState();
  }
  Builders builders;
  addState<AddressSet::Builder, Ipv4, 4>(builders.v4, py::cast<std::string>(state[1]));
  if (parts == 3) {
    addState<AddressSet6::Builder, Ipv6, 16>(builders.v6, py::cast<std::string>(state[2]));
  }
  return PySet(builders.build());
}

// ---- the rest -------------------------------------------------------------

[[nodiscard]] Spelling spellingOf(std::string_view name) {
  if (name == "strict") return Spelling::strict;
  if (name == "lenient") return Spelling::lenient;
  if (name == "inet_aton") return Spelling::inetAton;
  if (name == "url") return Spelling::url;
  throw py::value_error("unknown spelling " + internal::quoteText(name) +
                        " (strict, lenient, inet_aton or url)");
}

[[nodiscard]] std::string_view pythonSpellingName(Spelling spelling) noexcept {
  return spelling == Spelling::inetAton ? "inet_aton" : spellingName(spelling);
}

[[nodiscard]] py::object parseMany(const py::iterable& texts, std::string_view spellingText) {
  const Spelling spelling = spellingOf(spellingText);
  // Each value is written once, where its item's place is in values, and
  // copied once, into the array. An exact ASCII str is read in the strict
  // spelling where it is, as it is taken (see containsMany); any other text
  // is copied and read without the GIL.
  Texts copied;
  copied.reserve(kChunk);
  std::vector<std::size_t> places;  // where each copied text's value goes
  places.reserve(kChunk);
  std::string scratch;
  std::vector<std::uint32_t> values;
  values.reserve(lengthHint(texts));
  inChunks(
      texts,
      [&](py::handle text) {
        if (spelling == Spelling::strict && isAsciiText(text.ptr())) {
          const auto size = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text.ptr()));
          const internal::TextEnd end{static_cast<const char*>(PyUnicode_DATA(text.ptr())) + size,
                                      size};
          std::uint64_t packed = 0;
          internal::parseCanonicalQuadsAtEnds(std::span(&end, 1), &packed);
          if (packed != 0) {
            values.push_back(static_cast<std::uint32_t>(packed));
            return;
          }
        }
        const std::optional<std::string_view> bytes = textOf(text, scratch);
        if (!bytes) typeError("parse_many takes texts (str or bytes)", text);
        places.push_back(values.size());
        values.push_back(0);
        copied.add(*bytes);
      },
      [&] {
        for (std::size_t i = 0; i < copied.size(); ++i) {
          const std::optional<Ipv4> address = tryParseIpv4(copied[i], spelling);
          values[places[i]] = address ? address->value() : parseIpv4(copied[i], spelling).value();
        }
        copied.clear();
        places.clear();
      });
  py::object array = py::module_::import("array").attr("array")("I");
  static_assert(sizeof(unsigned int) == 4, "array('I') holds 32-bit items here");
  // frombytes copies from a view of values: no bytes object in between.
  const auto view = py::reinterpret_steal<py::object>(PyMemoryView_FromMemory(
      reinterpret_cast<char*>(values.data()),
      static_cast<Py_ssize_t>(values.size() * sizeof(std::uint32_t)), PyBUF_READ));
  if (!view) throw py::error_already_set();
  array.attr("frombytes")(view);
  return array;
}

[[nodiscard]] py::tuple explainText(const py::handle text) {
  std::string scratch;
  const std::optional<std::string_view> bytes = textOf(text, scratch);
  if (!bytes) typeError("explain takes a text (str or bytes)", text);
  const Readings readings = explain(*bytes);
  py::list rows;
  for (const Spelling spelling : kSpellings) {
    const Reading& reading = readings[spelling];
    py::object address = py::none();
    if (reading.address) address = textOf<kMaxIpv4Text>(*reading.address);
    py::object refusal = py::none();
    if (!reading.address) refusal = py::str(reading.refusal);
    rows.append(
        py::make_tuple(py::str(std::string(pythonSpellingName(spelling))), address, refusal));
  }
  return py::make_tuple(rows, readings.ambiguous(), readings.canonical(), readings.refused(),
                        py::str(describeAmbiguity(readings)));
}

[[nodiscard]] IpAddress oneAddress(const py::handle address) {
  const Kinds kinds;
  std::string scratch;
  return addressOf(address, kinds, scratch);
}

[[nodiscard]] py::list summarizeRange(const py::handle first, const py::handle last,
                                      bool asObjects) {
  const Kinds kinds;
  std::string scratch;
  const IpAddress from = addressOf(first, kinds, scratch);
  const IpAddress to = addressOf(last, kinds, scratch);
  Builders builders;
  addInterval(builders, from, to);
  return blocksOf(builders.build(), asObjects);
}

[[nodiscard]] std::string reprOf(const PySet& self) {
  std::string out = "IPSet([";
  std::size_t shown = 0;
  std::size_t total = 0;
  const auto show = [&](const auto block) {
    if (shown < 8) {
      if (shown > 0) out += ", ";
      out += "'" + toString(block) + "'";
      ++shown;
    }
    ++total;
  };
  const Shared sets = self.shared();
  for (const Prefix block : sets->v4.prefixes()) show(block);
  for (const Prefix6 block : sets->v6.prefixes()) show(block);
  if (total > shown) out += ", ... " + std::to_string(total - shown) + " more blocks";
  return out + "])";
}

[[nodiscard]] std::string pathOf(const py::object& path) {
  const py::object fspath = py::module_::import("os").attr("fspath")(path);
  if (py::isinstance<py::bytes>(fspath)) return py::cast<std::string>(fspath);
  return py::cast<std::string>(fspath);
}

[[nodiscard]] PySet fromFile(const py::object& path, bool strict) {
  const std::string name = pathOf(path);
  std::optional<std::string> bytes;
  {
    const py::gil_scoped_release unlocked;
    bytes = readFileBytes(name);
  }
  if (!bytes) {
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
    throw py::error_already_set();
  }
  Sets sets;
  {
    const py::gil_scoped_release unlocked;
    sets = listOf(*bytes, name, strict);
  }
  return PySet(std::move(sets));
}

[[nodiscard]] const PySet* otherSet(const py::object& other) {
  if (!py::isinstance<PySet>(other)) return nullptr;
  return &py::cast<const PySet&>(other);
}

// binary binds a set operator: a new set from two, NotImplemented for a
// right operand that is not an IPSet.
template <class Op>
[[nodiscard]] py::object binary(const PySet& self, const py::object& other) {
  const PySet* right = otherSet(other);
  if (right == nullptr) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  const Shared a = self.shared();
  const Shared b = right->shared();
  Sets result;
  {
    const py::gil_scoped_release unlocked;
    result = combine(*a, *b, Op{});
  }
  return py::cast(PySet(std::move(result)));
}

// inPlace binds an in-place operator: the set is replaced by the result.
template <class Op>
[[nodiscard]] py::object inPlace(const py::object& self, const py::object& other) {
  const PySet* right = otherSet(other);
  if (right == nullptr) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  auto& left = py::cast<PySet&>(self);
  const Shared a = left.shared();
  const Shared b = right->shared();
  Sets result;
  {
    const py::gil_scoped_release unlocked;
    result = combine(*a, *b, Op{});
  }
  left.replace(std::move(result));
  return self;
}

// countOf returns the exact number of addresses, up to 2^32 + 2^128.
[[nodiscard]] py::object countOf(const Sets& sets) {
  const AddressCount count6 = sets.v6.size();
  const py::object v6 = count6.isFull() ? pyIntOf(std::uint64_t{1} << 63U, 0) * py::int_(2)
                                        : pyIntOf(count6.high(), count6.low());
  return py::int_(sets.v4.size()) + v6;
}

}  // namespace

}  // namespace quarvel::python

PYBIND11_MODULE(_quarvel, m) {
  using namespace quarvel;
  using namespace quarvel::python;
  m.doc() = "The C++ core of quarvel; import quarvel, not this module.";

  py::handle addressError = PyErr_NewExceptionWithDoc(
      "quarvel.AddressError",
      "A text or value that is not an address, block or interval of the form asked for.\n\n"
      "The message names the text and the fault, as "
      "'not an IPv4 address: \"1.2.3.256\" (part 4 is above 255)'; the attribute `kind` "
      "says which refusal it is ('not_an_address', 'not_a_prefix', 'not_an_interval').",
      PyExc_ValueError, nullptr);
  m.attr("AddressError") = py::reinterpret_steal<py::object>(addressError);
  // pybind11's translators take the exception_ptr by value.
  py::register_exception_translator(
      [](std::exception_ptr thrown) {  // NOLINT(performance-unnecessary-value-param)
        try {
          if (thrown) std::rethrow_exception(thrown);
        } catch (const quarvel::Error& e) {
          raiseAddressError(e);
        }
      });

  py::class_<PySet>(
      m, "IPSet",
      "A set of IPv4 and IPv6 addresses, held as its canonical intervals.\n\n"
      "IPSet(entries=(), *, strict=True) holds every address of the entries "
      "(or of one IPSet given in their place): "
      "str texts of an address ('10.0.0.1', '2001:db8::1'), a block ('10.0.0.0/8', "
      "'2001:db8::/32', "
      "'10.0.0.0/255.0.0.0') or an interval ('10.0.0.1-10.0.0.9'); "
      "ipaddress addresses, networks and interfaces; (first, last) pairs of "
      "addresses of one family; and other IPSets. With strict=False a block with host bits "
      "set stands for its whole block. A bad text raises AddressError, an "
      "entry of another type TypeError.\n\n"
      "The operators | & - ^ ~ and their in-place forms, `in`, == and the "
      "methods below work in time linear in the intervals; a set costs 8 bytes "
      "per interval, never per address.")
      .def(py::init([](const py::object& entries, bool strict) {
             if (entries.is_none()) return PySet();
             if (const PySet* other = otherSet(entries)) return PySet(*other->shared());
             if (!py::isinstance<py::iterable>(entries) || py::isinstance<py::str>(entries) ||
                 py::isinstance<py::bytes>(entries)) {
               typeError("IPSet takes an iterable of entries", entries);
             }
             return PySet(setOf(py::reinterpret_borrow<py::iterable>(entries), strict));
           }),
           py::arg("entries") = py::none(), py::kw_only(), py::arg("strict") = true)
      .def_static("from_file", &fromFile, py::arg("path"), py::kw_only(), py::arg("strict") = false,
                  "from_file(path, *, strict=False) -> IPSet\n\n"
                  "Reads a list file as the calculator does: one entry a line (LF or CRLF), "
                  "blanks around it, blank lines and '#' comments skipped, a UTF-8 "
                  "byte-order mark at the start allowed; a block with host bits set stands "
                  "for its whole block unless strict=True. A bad line raises AddressError "
                  "'PATH:LINE: <message>'; a file that cannot be read raises OSError.")
      .def("__contains__", &containsItem, py::arg("item"),
           "Whether every address of the item (an address, block or interval, as str or "
           "ipaddress object) is in the set.")
      .def("contains_many", &containsMany, py::arg("values"), py::kw_only(),
           py::arg("as_buffer") = false,
           "contains_many(values, *, as_buffer=False) -> list[bool] | memoryview\n\n"
           "Whether each address is in the set. A sequence of str (or ipaddress addresses) of "
           "either family gives a list of bools, or with as_buffer=True a memoryview of "
           "format '?'; a one-dimensional buffer of integers (array('I'), a numpy uint32 "
           "array) of IPv4 addresses gives a memoryview of format '?', one bool per integer. "
           "The GIL is released while the addresses are looked up.")
      .def_property_readonly(
          "num_addresses", [](const PySet& self) { return countOf(*self.shared()); },
          "The exact number of addresses in the set, a Python int (up to 2**32 + 2**128).")
      .def(
          "__len__", [](const PySet& self) { return countOf(*self.shared()); },
          "The number of addresses, as num_addresses; OverflowError beyond sys.maxsize.")
      .def(
          "__bool__", [](const PySet& self) { return !self.shared()->empty(); },
          "Whether the set holds any address.")
      .def(
          "prefixes",
          [](const PySet& self, bool asObjects) { return blocksOf(*self.shared(), asObjects); },
          py::kw_only(), py::arg("as_objects") = false,
          "prefixes(*, as_objects=False) -> list\n\n"
          "The fewest CIDR blocks holding exactly the set's addresses, ascending, IPv4 "
          "first: str such as '10.0.0.0/8', or ipaddress networks with as_objects=True.")
      .def(
          "ranges",
          [](const PySet& self, bool asObjects) { return rangesOf(*self.shared(), asObjects); },
          py::kw_only(), py::arg("as_objects") = false,
          "ranges(*, as_objects=False) -> list\n\n"
          "The set's intervals, ascending and never adjacent, IPv4 first: str 'first-last' (an "
          "interval "
          "of one address as the address alone), or (first, last) pairs of ipaddress "
          "addresses with as_objects=True.")
      .def(
          "isdisjoint",
          [](const PySet& self, const PySet& other) {
            const Shared a = self.shared();
            const Shared b = other.shared();
            return !a->v4.overlaps(b->v4) && !a->v6.overlaps(b->v6);
          },
          py::arg("other"), "Whether the two sets share no address.")
      .def(
          "issubset",
          [](const PySet& self, const PySet& other) {
            return combine(*self.shared(), *other.shared(), Subtract{}).empty();
          },
          py::arg("other"), "Whether every address of the set is in other.")
      .def(
          "issuperset",
          [](const PySet& self, const PySet& other) {
            return combine(*other.shared(), *self.shared(), Subtract{}).empty();
          },
          py::arg("other"), "Whether every address of other is in the set.")
      .def(
          "copy", [](const PySet& self) { return PySet(*self.shared()); },
          "A new set with the same addresses.")
      .def("__or__", &binary<Unite>, py::is_operator(), py::arg("other"),
           "The addresses in either set.")
      .def("__and__", &binary<Intersect>, py::is_operator(), py::arg("other"),
           "The addresses in both sets.")
      .def("__sub__", &binary<Subtract>, py::is_operator(), py::arg("other"),
           "The addresses of the set that are not in the other.")
      .def("__xor__", &binary<SymmetricDifference>, py::is_operator(), py::arg("other"),
           "The addresses in exactly one of the sets.")
      .def("__ior__", &inPlace<Unite>, py::is_operator(), py::arg("other"),
           "Adds the other set's addresses.")
      .def("__iand__", &inPlace<Intersect>, py::is_operator(), py::arg("other"),
           "Keeps the addresses also in the other set.")
      .def("__isub__", &inPlace<Subtract>, py::is_operator(), py::arg("other"),
           "Drops the addresses of the other set.")
      .def("__ixor__", &inPlace<SymmetricDifference>, py::is_operator(), py::arg("other"),
           "Keeps the addresses in exactly one of the sets.")
      .def(
          "__invert__",
          [](const PySet& self) {
            const Shared sets = self.shared();
            const py::gil_scoped_release unlocked;
            return PySet(Sets{complement(sets->v4), complement(sets->v6)});
          },
          "Every address of both families not in the set: ~IPSet() holds 0.0.0.0/0 and ::/0.")
      .def(
          "__eq__",
          [](const PySet& self, const py::object& other) -> py::object {
            const PySet* right = otherSet(other);
            if (right == nullptr) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(*self.shared() == *right->shared());
          },
          py::is_operator())
      .def(
          "__ne__",
          [](const PySet& self, const py::object& other) -> py::object {
            const PySet* right = otherSet(other);
            if (right == nullptr) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(!(*self.shared() == *right->shared()));
          },
          py::is_operator())
      .def("__repr__", &reprOf)
      // __reduce__ rather than py::pickle: pickle's protocols 0 and 1 make
      // the object through object.__new__, which a bound class refuses.
      // quarvel._restore is a Python function, so pickle finds it by name.
      .def("__reduce__", [](const py::object& self) {
        return py::make_tuple(py::module_::import("quarvel").attr("_restore"),
                              py::make_tuple(stateOf(py::cast<const PySet&>(self))));
      });
  // A set changes in place (|= and the others), so it has no hash.
  m.attr("IPSet").attr("__hash__") = py::none();
  // Users meet the class as quarvel.IPSet; help() and reprs say so.
  m.attr("IPSet").attr("__module__") = "quarvel";

  m.def(
      "collapse",
      [](const py::iterable& entries, bool asObjects) {
        return blocksOf(setOf(entries, true), asObjects);
      },
      py::arg("entries"), py::kw_only(), py::arg("as_objects") = false,
      "collapse(entries, *, as_objects=False) -> list\n\n"
      "The fewest blocks covering every entry, ascending, IPv4 first: what "
      "ipaddress.collapse_addresses returns, as str (or ipaddress networks with "
      "as_objects=True). Entries are as IPSet takes them, host bits refused.");
  m.def(
      "summarize_range",
      [](const py::object& first, const py::object& last, bool asObjects) {
        return summarizeRange(first, last, asObjects);
      },
      py::arg("first"), py::arg("last"), py::kw_only(), py::arg("as_objects") = false,
      "summarize_range(first, last, *, as_objects=False) -> list\n\n"
      "The fewest blocks holding exactly the addresses first to last (of one family), both "
      "included, as "
      "ipaddress.summarize_address_range gives them. A first address above the last raises "
      "AddressError.");
  m.def("parse_many", &parseMany, py::arg("texts"), py::arg("spelling") = "strict",
        "parse_many(texts, spelling='strict') -> array.array\n\n"
        "The IPv4 addresses of the texts as array('I') of their 32-bit values. spelling is "
        "'strict' (canonical dotted quads), 'lenient', 'inet_aton' or 'url'. The first text "
        "refused raises AddressError naming it.");
  m.def("_explain", &explainText, py::arg("text"));
  m.def("_set_from_state", &setOfState, py::arg("state"),
        "The IPSet of a pickled state; ValueError for a state no IPSet pickles to.");

  m.def(
      "address_space",
      [](const py::object& address) {
        const IpAddress one = oneAddress(address);
        return one.isIpv6() ? toString(addressSpace(one.ipv6()))
                            : toString(addressSpace(one.ipv4()));
      },
      py::arg("address"),
      "address_space(address) -> str\n\n"
      "The registry's name of the space the address belongs to, with its RFC: "
      "'Private-Use (RFC 1918)', 'Unique-Local (RFC 4193; RFC 8190)', or 'Global unicast'.");
  m.def(
      "is_global",
      [](const py::object& address) { return isGloballyReachable(oneAddress(address)); },
      py::arg("address"),
      "is_global(address) -> bool\n\n"
      "Whether the registry says the address is globally reachable.");
}
