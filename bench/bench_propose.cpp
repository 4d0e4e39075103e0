// Proposing schemes against its floor: ProposeSchemes over a page beside the bare MatchAll of the expression
// it proposes for that page. A 300 KB forum board (goal: 50 ms at most), a 5 MiB single-page site written
// on one line (goal: 1 s at most), the same site at 16 MiB and a 16 MiB hostile page (goal: 2 s of CPU and
// 256 MiB at most: run one at a time with --benchmark_filter under /usr/bin/time -v for the peak), a feed
// of 300 KB, a 300 KB news river under headed blocks whose items lead to three sections on two hosts (goal:
// 50 ms), and a 16 MiB link farm, every link on a host of its own and no page address to tell the site
// (goal: 2 s and 256 MiB).

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "extract/pipeline.h"
#include "propose/propose.h"
#include "text/encoding.h"

namespace {

using qw::FlattenLines;
using qw::Utf8ToGbk;

// A GBK forum board of about `bytes` bytes, CR LF line ends flattened as the pass does: pinned threads, a
// separator and threads, each row with an icon link, the title, the author and the reply count; a menu, a
// column of hot threads and a script around it.
std::string ForumBoard(std::size_t bytes) {
  const std::string title = Utf8ToGbk("关于本周版聚的时间和地点的讨论");
  const std::string user = Utf8ToGbk("网友");
  std::string page = Utf8ToGbk(
      "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>灌水区</title><script>var tpl='<a "
      "href=\"thread-1-1-1.html\">"
      "x</a>';</script></head>\r\n<body><div id=\"hd\"><ul><li><a href=\"forum.php\">论坛</a></li><li><a "
      "href=\"home.php\">家园"
      "</a></li></ul></div>\r\n<div class=\"sd\"><ul class=\"hot\">");
  for (int i = 0; i < 10; ++i)
    page += "<li><a href=\"thread-" + std::to_string(900 + i) + "-1-1.html\">" + title + "</a></li>";
  page += "</ul></div>\r\n<table id=\"threadlisttableid\">\r\n";
  page +=
      "<tbody id=\"stickthread_1\"><tr><th><img src=\"pin_1.gif\"><a href=\"thread-1-1-1.html\" class=\"s "
      "xst\">" +
      title + "</a></th></tr></tbody>\r\n<tbody id=\"separatorline\"><tr><th>-</th></tr></tbody>\r\n";
  const std::string end = "</table><div class=\"pg\"><a href=\"forum-2-2.html\">2</a></div></body></html>";
  for (int id = 900000; page.size() + end.size() + 600 < bytes; --id) {
    const std::string t = std::to_string(id);
    page += "<tbody id=\"normalthread_" + t + "\">\r\n<tr><td class=\"icn\"><a href=\"thread-" + t +
            "-1-1.html\" target=\"_blank\"><img src=\"folder_new.gif\" /></a></td>\r\n<th class=\"new\"><a "
            "href=\"thread-" +
            t + "-1-1.html\" onclick=\"atarget(this)\" class=\"s xst\">" + title + std::to_string(id % 97) +
            "</a></th>\r\n<td class=\"by\"><cite><a href=\"space-uid-" + std::to_string(id % 5000) +
            ".html\">" + user + "</a></cite><em><span>2024-3-" + std::to_string(id % 28 + 1) +
            "</span></em></td>\r\n<td class=\"num\"><a href=\"thread-" + t + "-1-1.html\" class=\"xi2\">" +
            std::to_string(id % 300) + "</a><em>" + std::to_string(id % 9000) +
            "</em></td></tr>\r\n</tbody>\r\n";
  }
  return FlattenLines(page + end);
}

// A single-page site rendered by its server, on one line: cards of an article list among as much other
// markup, and the state the scripts start from.
std::string OneLineSite(std::size_t bytes) {
  const std::string title = Utf8ToGbk("新的一周从这里开始：城市交通与天气");
  const std::string text = Utf8ToGbk("这是卡片上的一段摘要文字，介绍文章的主要内容，读者可以点开阅读全文。");
  std::string page =
      "<!DOCTYPE html><html lang=zh><head><meta charset=utf-8><title>feed</title></head><body><div id=app "
      "data-server-rendered=true><header><nav><a href=/>home</a><a href=/hot>hot</a></nav></header><main "
      "class=feed>";
  std::string state = "<script>window.__STATE__={\"list\":[";
  const std::string end = "</main></div>";
  for (int id = 1000000; page.size() + state.size() + end.size() + 2000 < bytes; ++id) {
    const std::string t = std::to_string(id);
    page += "<div class=card data-v-5f1a><a href=\"/item/" + t +
            "\" class=card-link data-v-5f1a><h3 data-v-5f1a>" + title + t + "</h3><p data-v-5f1a>" + text +
            "</p></a><div class=meta data-v-5f1a><a href=\"/user/" + std::to_string(id % 700) +
            "\" data-v-5f1a>u" + std::to_string(id % 700) + "</a><span data-v-5f1a>" +
            std::to_string(id % 999) + "</span></div></div>";
    state += "{\"id\":" + t + ",\"html\":\"<a href=\\\"/item/" + t + "\\\">x</a>\"},";
  }
  return page + end + state + "{}]};</script></body></html>";
}

// An RSS feed of about `bytes` bytes: items with CDATA titles and descriptions.
std::string RssFeed(std::size_t bytes) {
  const std::string title = Utf8ToGbk("关于本周版聚的时间和地点的讨论");
  const std::string text = Utf8ToGbk("这是一段摘要文字，介绍帖子的主要内容。");
  std::string feed = "<?xml version=\"1.0\" encoding=\"gbk\"?><rss version=\"2.0\"><channel><title>x</title>";
  for (int id = 900000; feed.size() + 200 < bytes; --id) {
    feed += "<item><title><![CDATA[" + title + std::to_string(id) +
            "]]></title><link>http://bbs.example.com/thread-" + std::to_string(id) +
            "-1-1.html</link><description><![CDATA[<p>" + text + "</p>]]></description></item>";
  }
  return feed + "</channel></rss>";
}

// A news river of about `bytes` bytes under headed blocks, one block a day: each item links to its article
// in one of three sections, on the site's own host or its finance host, and to its section, its author and
// its comments; a menu and a footer around it.
std::string SectionedRiver(std::size_t bytes) {
  const std::string title = Utf8ToGbk("城市交通与天气：本周出行需要注意的几件事");
  const char* const sections[] = {"gn", "sh", "cj"};
  std::string page = Utf8ToGbk(
      "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>滚动</title></head><body><div "
      "class=\"nav\"><ul>");
  for (int i = 0; i < 40; ++i)
    page += "<li><a href=\"/c" + std::to_string(i) + "/\">" + Utf8ToGbk("频道") + "</a></li>";
  page += "</ul></div><div class=\"main\">";
  const std::string end = "</div><div class=\"footer\"><a href=\"/about\">about</a></div></body></html>";
  int id = 9000000;
  for (int day = 28; page.size() + end.size() + 2000 < bytes; day = day > 1 ? day - 1 : 28) {
    page += "<div class=\"day\"><h2>2024-05-" + std::to_string(day) + "</h2><ul class=\"list\">";
    for (int k = 0; k < 20; ++k, --id) {
      const std::string sec = sections[id % 3];
      const std::string host = sec == "cj" ? "https://finance.example.cn/" : "https://www.example.cn/";
      page += "<li><span>[<a href=\"/" + sec + "/\">" + sec + "</a>]</span><a href=\"" + host + sec +
              "/2024/" + std::to_string(id) + ".shtml\">" + title + std::to_string(id % 991) +
              "</a><em><a href=\"/u/" + std::to_string(id % 300) + "\">u</a> <a href=\"" + host + sec +
              "/2024/" + std::to_string(id) + ".shtml#c\">" + std::to_string(id % 50) +
              "</a> 10:" + std::to_string(10 + k) + "</em></li>";
    }
    page += "</ul></div>";
  }
  return page + end;
}

// A link farm of about `bytes` bytes proposed without the page's address: every link on a host of its own,
// so that no address tells the page's own site, each row with its poster.
std::string LinkFarm(std::size_t bytes) {
  const std::string title = Utf8ToGbk("一篇值得一读的长文：关于小型解析器的设计");
  std::string page = "<html><body><ol class=\"stories\">";
  const std::string end = "</ol></body></html>";
  for (int i = 0; page.size() + end.size() + 300 < bytes; ++i) {
    page += "<li><a href=\"https://h" + std::to_string(i) + ".example-" + std::to_string(i % 97) + ".org/p/" +
            std::to_string(i) + "\">" + title + std::to_string(i) + "</a> <a href=\"/u/" +
            std::to_string(i % 500) + "\">u</a></li>";
  }
  return page + end;
}

// The page as a pass holds it: its own bytes, not the room it was built in (an appended string may hold twice
// its size).
std::string Sized(std::string page) {
  page.shrink_to_fit();
  return page;
}

const std::string& Page(int which) {
  switch (which) {
    case 0: {
      static const std::string board = Sized(ForumBoard(300'000));
      return board;
    }
    case 1: {
      static const std::string site = Sized(OneLineSite(5u << 20));
      return site;
    }
    case 2: {
      static const std::string big = Sized(OneLineSite(16u << 20));
      return big;
    }
    case 3: {
      static const std::string feed = Sized(RssFeed(300'000));
      return feed;
    }
    case 4: {
      static const std::string river = Sized(SectionedRiver(300'000));
      return river;
    }
    default: {
      static const std::string farm = Sized(LinkFarm(16u << 20));
      return farm;
    }
  }
}

const char* Address(int which) {
  if (which == 5) return "";
  if (which == 4) return "https://www.example.cn/roll/";
  return which == 0 ? "http://bbs.example.com/forum-2-1.html" : "https://feed.example.com/";
}

void BM_ProposeSchemes(benchmark::State& state) {
  const std::string& page = Page(static_cast<int>(state.range(0)));
  std::size_t articles = 0;
  for (auto _ : state) {
    const qw::propose::Proposals p =
        qw::propose::ProposeSchemes(page, Address(static_cast<int>(state.range(0))));
    if (p.candidates.empty()) throw std::runtime_error("no proposal");
    articles = p.candidates.front().articles.size();
    benchmark::DoNotOptimize(articles);
  }
  state.counters["articles"] = static_cast<double>(articles);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.SetLabel(std::to_string(page.size() / 1024) + " KiB");
}
BENCHMARK(BM_ProposeSchemes)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// The floor: the proposed expression alone over the whole page, as a pass runs it.
void BM_BareMatchAll(benchmark::State& state) {
  const std::string& page = Page(static_cast<int>(state.range(0)));
  const qw::propose::Proposals p =
      qw::propose::ProposeSchemes(page, Address(static_cast<int>(state.range(0))));
  if (p.candidates.empty()) throw std::runtime_error("no proposal");
  const std::string& expression = p.candidates.front().regular;
  for (auto _ : state) {
    const std::vector<qw::Hit> hits = qw::MatchAll(expression, page);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.SetLabel(std::to_string(page.size() / 1024) + " KiB");
}
BENCHMARK(BM_BareMatchAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A hostile page of 600 KB: a list of ten links with a script between its rows whose text is "<a " over and
// over, never closed, so that every expression for the list backtracks over the whole script. The proposal's
// one budget for all its searches gives the list up (goal: 2 s at most).
std::string BacktrackingPage(std::size_t bytes) {
  std::string page = "<html><body><ul class=\"list\">";
  const std::string title = Utf8ToGbk("关于本周版聚的时间和地点的讨论");
  for (int i = 10; i >= 1; --i) {
    page += "<li><a href=\"/n/" + std::to_string(i) + ".html\">" + title + std::to_string(i) + "</a></li>";
    if (i == 5) {
      page += "<script>var s='";
      while (page.size() + 200 < bytes) page += "<a ";
      page += "';</script>";
    }
  }
  return page + "</ul></body></html>";
}

void BM_ProposeHostile(benchmark::State& state) {
  const std::string page = BacktrackingPage(static_cast<std::size_t>(state.range(0)));
  qw::propose::Proposals p;
  for (auto _ : state) {
    p = qw::propose::ProposeSchemes(page, "http://x.example/");
    benchmark::DoNotOptimize(p.outcome);
  }
  state.counters["states"] = static_cast<double>(p.statesUsed);
  state.counters["outcome"] = static_cast<double>(p.outcome);
  state.SetLabel(std::to_string(page.size() / 1024) + " KiB");
}
BENCHMARK(BM_ProposeHostile)->Arg(600'000)->Arg(16 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
