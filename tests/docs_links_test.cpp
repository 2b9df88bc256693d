// The links of README.md and docs/*.md: every relative link names a file or
// directory of the source tree, and every link to a heading of the same
// document names one it has, so a moved file or a renamed section shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] std::string contentsOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// linksOf returns the targets of the document's Markdown links, "[text](target)",
// outside code blocks and code spans.
[[nodiscard]] std::vector<std::string> linksOf(const std::string& document) {
  std::vector<std::string> links;
  std::istringstream in(document);
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      continue;
    }
    if (inBlock) continue;
    bool inCode = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '`') inCode = !inCode;
      if (inCode || line.compare(i, 2, "](") != 0) continue;
      const std::size_t end = line.find(')', i + 2);
      if (end == std::string::npos) break;
      links.push_back(line.substr(i + 2, end - i - 2));
      i = end;
    }
  }
  return links;
}

// anchorOf is the anchor a Markdown renderer gives a heading: lower case,
// code marks and punctuation dropped, blanks as hyphens.
[[nodiscard]] std::string anchorOf(std::string_view heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || byte >= 0x80) {
      anchor += static_cast<char>(std::tolower(byte));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

[[nodiscard]] std::vector<std::string> anchorsOf(const std::string& document) {
  std::vector<std::string> anchors;
  std::istringstream in(document);
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) inBlock = !inBlock;
    if (inBlock || !line.starts_with("#")) continue;
    const std::size_t text = line.find_first_not_of('#');
    if (text == std::string::npos || line[text] != ' ') continue;
    anchors.push_back(anchorOf(std::string_view(line).substr(text + 1)));
  }
  return anchors;
}

[[nodiscard]] std::vector<fs::path> documents() {
  const fs::path root = QUARVEL_SOURCE_DIR;
  std::vector<fs::path> paths = {root / "README.md", root / "bench" / "README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs")) {
    if (entry.path().extension() == ".md") paths.push_back(entry.path());
  }
  return paths;
}

TEST(DocsLinks, AnchorsAreTheRenderersAnchors) {
  EXPECT_EQ(anchorOf("Errors of the text API"), "errors-of-the-text-api");
  EXPECT_EQ(anchorOf("`quarvel/ip.hpp`: addresses and masks"), "quarveliphpp-addresses-and-masks");
  EXPECT_EQ(linksOf("see [a](b.md) and `[c](d)`, [e](#f)\n```\n[g](h)\n```\n"),
            (std::vector<std::string>{"b.md", "#f"}));
}

TEST(DocsLinks, EveryRelativeLinkNamesAFileOrAHeading) {
  const std::vector<fs::path> paths = documents();
  ASSERT_GE(paths.size(), 5U) << "README.md, bench/README.md and docs/*.md";
  std::size_t checked = 0;
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    const std::string document = contentsOf(path);
    ASSERT_FALSE(document.empty());
    const std::vector<std::string> anchors = anchorsOf(document);
    for (const std::string& link : linksOf(document)) {
      SCOPED_TRACE(link);
      ++checked;
      if (link.starts_with("http://") || link.starts_with("https://")) continue;
      if (link.starts_with("#")) {
        EXPECT_NE(std::find(anchors.begin(), anchors.end(), link.substr(1)), anchors.end())
            << "no heading of that anchor";
        continue;
      }
      const std::string file = link.substr(0, link.find('#'));
      EXPECT_TRUE(fs::exists(path.parent_path() / file)) << "no such file";
    }
  }
  EXPECT_GE(checked, 10U) << "the documents' links are no longer found";
}

}  // namespace
}  // namespace quarvel
