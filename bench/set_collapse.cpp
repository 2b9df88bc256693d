// quarvel_set_collapse: reads a list of addresses and blocks (one a line,
// host bits allowed), builds their AddressSet and writes its fewest blocks,
// one a line. bench/set_compare.py runs it beside Python's
// collapse_addresses on the same file and compares the outputs.
//
//     quarvel_set_collapse <entries> <blocks-out>
#include <quarvel/quarvel.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quarvel_set_collapse <entries> <blocks-out>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  quarvel::AddressSet::Builder builder;
  const quarvel::EntryOptions options{quarvel::HostBits::allow};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (!line.empty()) builder.add(quarvel::parseEntry(line, quarvel::Spelling::strict, options));
    start = end + 1;
  }
  const quarvel::AddressSet set = builder.build();
  std::string out;
  char buffer[quarvel::kMaxPrefixText + 1];
  for (const quarvel::Prefix block : set.prefixes()) {
    char* end = quarvel::formatTo(block, buffer);
    *end++ = '\n';
    out.append(buffer, end);
  }
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size()) return 1;
  return std::fclose(file) == 0 ? 0 : 1;
}
