// Proposes schemes for a list page and prints them as JSON:
//   qw-propose [--address URL] [--encoding gbk|utf8] FILE
//   qw-propose [--encoding gbk|utf8] URL
// A saved page is read from FILE; a URL is fetched as a scheme's pass fetches it. Without --encoding the
// page's own (its response header or meta tag, else its bytes) is used. Prints UTF-8:
//   {"candidates": [{"before": ..., "after": ..., "regular": ..., "tindex": ..., "uindex": ..., "oindex":
//   ...,
//                    "buquan": ..., "type": ..., "articles": [{"title": ..., "url": ..., "id": ...}]}]}
// best first; exit status 0 (an empty list where nothing repeats), 2 with a message on bad input. A feed's
// candidate has "feed": true. A fetched page's feeds on its own site are fetched too and offered after its
// best list, with their "address"; a FILE's are listed under "feeds", not fetched. A page whose source is
// mostly scripts and shows no list gets a line on stderr saying that 浏览器渲染 may find it.
//
// With --scheme-file NAME (and --category CATEGORY), the best candidate is printed instead as a scheme file
// named NAME, which `qw-schemes import` takes: a scheme added on a machine without a desktop. The page's
// address is the scheme's, so a FILE needs --address. Exit status 1 when nothing repeats on the page.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "extract/pipeline.h"
#include "fetch/http_fetcher.h"
#include "propose/page_fetch.h"
#include "propose/propose.h"
#include "schemes/scheme_file.h"
#include "system/command_line.h"
#include "system/files.h"
#include "text/encoding.h"
#include "text/gbk_text.h"

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "qw-propose: %s\nusage: qw-propose [--address URL] [--encoding gbk|utf8] FILE\n"
               "       qw-propose [--encoding gbk|utf8] URL\n"
               "       qw-propose --scheme-file NAME [--category CATEGORY] [--encoding gbk|utf8] URL\n",
               problem.c_str());
  return 2;
}

// A group number of the proposal, or nothing for an empty box.
std::optional<int> IndexOf(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  return std::stoi(text);
}

// The best candidate as a scheme file of one scheme, as the scheme editor would fill it from 自动识别.
int PrintSchemeFile(const qw::propose::ProposedScheme& best, const std::string& name,
                    const std::string& category, const std::string& address, const std::string& code) {
  qw::SchemeRecord scheme;
  scheme.name = qw::Utf8ToGbk(name);
  scheme.category = qw::Utf8ToGbk(category);
  scheme.gbk = code != "0";
  scheme.url = qw::Utf8ToGbk(address);
  scheme.agent = std::string(qw::kDefaultAgent);
  scheme.before = best.before;
  scheme.after = best.after;
  scheme.expression = best.regular;
  scheme.urlTemplate = best.buquan;
  scheme.titleIndex = IndexOf(best.tindex);
  scheme.idIndex = IndexOf(best.uindex);
  scheme.spareIndex = IndexOf(best.oindex);
  scheme.mode = best.type;
  const qw::SchemeFileText file = qw::WriteSchemeFile({scheme}, false);
  if (!file.error.empty()) {
    std::fprintf(stderr, "qw-propose: %s\n", qw::GbkToUtf8(file.error).c_str());
    return 2;
  }
  std::fwrite(file.text.data(), 1, file.text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 2;
}

bool IsWebAddress(const std::string& text) {
  const std::string lowered = qw::Lower(text);
  return lowered.starts_with("http://") || lowered.starts_with("https://");
}

// A stored text as the JSON shows it: GBK read as UTF-8, bytes GBK cannot read as the replacement character.
std::string Shown(const std::string& gbk) { return qw::GbkToUtf8(gbk); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = qw::StartCommandLineTool(argc, argv);
  std::string address;
  std::string code;  // "1", "0", or empty for the page's own
  std::string source;
  std::optional<std::string> schemeName;
  std::string category;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--address" || arg == "--encoding" || arg == "--scheme-file" || arg == "--category") {
      if (i + 1 >= arguments.size()) return Usage(arg + " needs a value");
      const std::string& value = arguments[++i];
      if (arg == "--scheme-file") {
        if (value.empty()) return Usage("--scheme-file needs the scheme's name");
        schemeName = value;
      } else if (arg == "--category") {
        category = value;
      } else if (arg == "--address") {
        if (!IsWebAddress(value)) return Usage("--address must be an http:// or https:// address: " + value);
        address = value;
      } else if (value == "gbk" || value == "GBK") {
        code.assign(1, '1');
      } else if (value == "utf8" || value == "utf-8" || value == "UTF-8") {
        code.assign(1, '0');
      } else {
        return Usage("unknown encoding " + value + " (gbk or utf8)");
      }
    } else if (arg.starts_with("--")) {
      return Usage("unknown option " + arg);
    } else if (!source.empty()) {
      return Usage("one page at a time");
    } else {
      source = arg;
    }
  }
  if (source.empty()) return Usage("no page given");
  if (schemeName && !IsWebAddress(source) && address.empty())
    return Usage("--scheme-file with a FILE needs --address");
  if (!schemeName && !category.empty()) return Usage("--category goes with --scheme-file");

  std::string page;
  if (IsWebAddress(source)) {
    if (!address.empty() && address != source) return Usage("--address goes with a FILE");
    address = source;
    const std::string ua(qw::kDefaultAgent);
    if (code.empty()) {
      qw::propose::FetchedProposalPage fetched = qw::propose::FetchProposalPage(source, {}, ua);
      page = std::move(fetched.text);
      code = std::move(fetched.code);
    } else {
      std::string cookie;
      page = qw::FlattenLines(qw::FetchPageText(source, cookie, ua, code));
    }
    if (page.empty()) {
      std::fprintf(stderr, "qw-propose: nothing received from %s\n", source.c_str());
      return 2;
    }
  } else {
    std::ifstream file(qw::PathFromUtf8(source), std::ios::binary);
    if (!file) return Usage("cannot read " + source);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) return Usage("cannot read " + source);
    const std::string body = bytes.str();
    if (code.empty()) code = qw::propose::PageCode(body);
    page = qw::FlattenLines(qw::DecodePageText(body, code));
  }

  qw::propose::Proposals proposals = qw::propose::ProposeSchemes(page, qw::Utf8ToGbk(address));
  // A fetched page's feeds on its own site are fetched alike and offered among its candidates; a saved page's
  // are named only, nothing is fetched for a FILE.
  std::map<std::string, std::string>
      feedCodes;  // each feed fetched (GBK address): the encoding it was read in
  if (IsWebAddress(source)) {
    qw::propose::OfferAnnouncedFeeds(proposals, [&feedCodes](const std::string& feed) {
      const std::string ua(qw::kDefaultAgent);
      qw::propose::FetchedProposalPage fetched = qw::propose::FetchProposalPage(qw::GbkToUtf8(feed), {}, ua);
      feedCodes[feed] = fetched.code;
      return std::move(fetched.text);
    });
  }
  if (proposals.candidates.empty() && proposals.builtByScripts) {
    std::fprintf(stderr,
                 "qw-propose: no repeated links; the page's source is mostly scripts, its list is likely "
                 "built in the browser: 浏览器渲染 (a scheme with the browser ticked) may find it\n");
  }
  if (proposals.outcome == qw::propose::Proposals::kTooDeep) {
    std::fprintf(stderr, "qw-propose: the page nests its elements too deeply to be read\n");
    return 2;
  }
  if (schemeName) {
    if (proposals.candidates.empty()) {
      std::fprintf(stderr, "qw-propose: nothing repeats on the page; no scheme to write\n");
      return 1;
    }
    // An announced feed's candidate watches the feed: its address, the encoding it was read in.
    const qw::propose::ProposedScheme& best = proposals.candidates.front();
    if (!best.address.empty())
      return PrintSchemeFile(best, *schemeName, category, qw::GbkToUtf8(best.address),
                             feedCodes[best.address]);
    return PrintSchemeFile(best, *schemeName, category, address, code);
  }
  nlohmann::ordered_json out;
  out["candidates"] = nlohmann::ordered_json::array();
  if (!IsWebAddress(source) && !proposals.feeds.empty()) {
    out["feeds"] = nlohmann::ordered_json::array();
    for (const std::string& feed : proposals.feeds) out["feeds"].push_back(Shown(feed));
  }
  for (const qw::propose::ProposedScheme& s : proposals.candidates) {
    nlohmann::ordered_json c;
    c["before"] = Shown(s.before);
    c["after"] = Shown(s.after);
    c["regular"] = Shown(s.regular);
    c["tindex"] = Shown(s.tindex);
    c["uindex"] = Shown(s.uindex);
    c["oindex"] = Shown(s.oindex);
    c["buquan"] = Shown(s.buquan);
    c["type"] = s.type;
    if (s.feed) c["feed"] = true;
    if (!s.address.empty()) c["address"] = Shown(s.address);
    if (!s.reason.empty()) c["reason"] = s.reason;
    c["articles"] = nlohmann::ordered_json::array();
    for (const qw::propose::ProposedArticle& a : s.articles) {
      c["articles"].push_back({{"title", Shown(a.title)}, {"url", Shown(a.url)}, {"id", Shown(a.id)}});
    }
    out["candidates"].push_back(std::move(c));
  }
  std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  return 0;
}
