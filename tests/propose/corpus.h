#pragma once
// The proposal's corpus of list pages (each page beside the articles a reader of it wants) and the real
// monitoring pass run over pages already fetched, for the tests that measure proposals against both.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "extract/collect_scheme.h"
#include "extract/pipeline.h"
#include "log/status_log.h"
#include "propose/proposal.h"
#include "storage/database.h"
#include "storage/scheme_cache.h"
#include "storage/sql_runner.h"
#include "support/starter_schema.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace qw::test {

struct CorpusPage {
  std::string name;
  std::string page;  // GBK, flattened, as the pass sees it
  std::string address;
  std::vector<std::pair<std::string, std::string>> wanted;  // title and address, UTF-8, in page order
  // Why the best candidate can show only a part of the articles wanted (a "known" line), or empty.
  std::string known;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The pages of one set (tuning, heldout), by name.
inline std::vector<CorpusPage> Corpus(const std::string& set) {
  std::vector<CorpusPage> pages;
  const std::filesystem::path folder = std::filesystem::path(QW_TEST_DATA_DIR) / "propose" / set;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".expect") continue;
    CorpusPage p;
    p.name = entry.path().stem().string();
    std::istringstream expect(ReadFile(entry.path()));
    std::string line;
    std::string encoding;
    while (std::getline(expect, line)) {
      if (line.starts_with("address ")) {
        p.address = line.substr(8);
      } else if (line.starts_with("encoding ")) {
        encoding = line.substr(9);
      } else if (line.starts_with("known ")) {
        p.known = line.substr(6);
      } else if (const std::size_t tab = line.find('\t'); tab != std::string::npos) {
        p.wanted.emplace_back(line.substr(tab + 1), line.substr(0, tab));
      }
    }
    std::filesystem::path html = entry.path();
    html.replace_extension(".html");
    p.page = FlattenLines(DecodePageText(ReadFile(html), encoding == "gbk" ? "1" : "0"));
    pages.push_back(std::move(p));
  }
  std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return pages;
}

// Monitoring passes over pages already fetched: the pass's own judging and storing, over a database, each
// scheme under an id of its own with its row in the rule table, so that its marker moves as it does there.
class PagePasses {
 public:
  PagePasses() {
    EXPECT_EQ(OpenDatabase(db_, dir_ / "mavo.sdb", true), OpenResult::Opened);
    EXPECT_TRUE(Execute(db_, StarterSchema()));
    // The passes' database is thrown away afterwards: nothing need reach the disk before then.
    EXPECT_TRUE(Execute(db_, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY"));
    context_.pauseAfterStore = [] {};
  }

  // Takes up a new scheme; later passes run it from where the last left its marker.
  int Add(const propose::ProposedScheme& s) {
    const int id = ++lastId_;
    SchemeRow row;
    row[kRuleId] = std::to_string(id);
    row[kRuleName] = "corpus";
    row[kRuleBefore] = s.before;
    row[kRuleAfter] = s.after;
    row[kRuleRegular] = s.regular;
    row[kRuleTindex] = s.tindex;
    row[kRuleUindex] = s.uindex;
    row[kRuleOindex] = s.oindex;
    row[kRuleBuquan] = s.buquan;
    row[kRuleType] = std::to_string(s.type);
    EXPECT_TRUE(Execute(db_, "insert into rule(id,name) values(" + std::to_string(id) + ",'corpus')"));
    cache_.Store(id, row);
    return id;
  }

  // What one pass of scheme id stores from the page, as title and address, in the order stored.
  std::vector<std::pair<std::string, std::string>> Pass(int id, const std::string& page) {
    const std::optional<SchemeRow> row = cache_.Row(id);
    EXPECT_TRUE(row.has_value());
    if (!row) return {};
    std::vector<std::pair<std::string, std::string>> stored;
    for (const StoredArticle& a : CollectFetchedPage(id, *row, FetchedPage{page, ""}, context_).stored) {
      stored.emplace_back(a.title, a.url);
    }
    return stored;
  }

  // What a first pass of a new scheme stores from the page.
  std::set<std::pair<std::string, std::string>> Stored(const propose::ProposedScheme& s,
                                                       const std::string& page) {
    const std::vector<std::pair<std::string, std::string>> stored = Pass(Add(s), page);
    return {stored.begin(), stored.end()};
  }

 private:
  TempDir dir_;
  Connection db_;
  DatabaseBusy busy_;
  MemoryStatusLog log_;
  SqlRunner sql_{db_, busy_, log_};
  SchemeCache cache_;
  std::atomic<bool> flag_{false};
  CompletedSchemes completed_;
  CollectContext context_{cache_, sql_, log_, flag_, completed_};
  int lastId_ = 0;
};

}  // namespace qw::test
