#pragma once
// A round as a monitoring pass stores it: each article's insert, a keyword mark beside a watched one, the
// round's row with its first article, and the round's end handing its articles to the next fold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "push/push_outbox.h"
#include "storage/database.h"
#include "storage/keyword_marks.h"
#include "text/encoding.h"

namespace qw::test {

struct RoundArticle {
  std::string title;    // UTF-8, ASCII in addresses
  std::string keyword;  // the 关注词 that matched, UTF-8; "" for none
};

// The round's articles on scheme 1, site 论坛, each at http://bbs.example/<title>. With crashed the program
// ends in the middle of the round: only its row and the articles remain, as another run's.
inline void StoreRound(Connection& db, const std::vector<RoundArticle>& articles, bool crashed = false) {
  PushRound round = BeginPushRound(PushRoundsReady(db).value_or(0), {1}, {});
  for (const RoundArticle& article : articles) {
    std::string statements = "insert into info(planname,planid,title,url,other,addtime,issoucang) values('" +
                             Utf8ToGbk("论坛") + "',1,'" + Utf8ToGbk(article.title) +
                             "','http://bbs.example/" + article.title + "','','',0)";
    if (!article.keyword.empty())
      statements += ";" + KeywordMarkStatement(KeywordMark::kWatched, Utf8ToGbk(article.keyword));
    if (!round.written) statements += ";" + PushRoundStatement(round);
    ASSERT_TRUE(ExecuteAtomically(db, statements)) << LastError(db);
    round.written = true;
    round.alerted.Add(Utf8ToGbk("论坛"), Utf8ToGbk(article.title), "http://bbs.example/" + article.title,
                      Utf8ToGbk(article.keyword));
  }
  if (crashed) {
    // Forgotten, as a crash forgets it.
    round.written = false;
    LeavePushRound(round);
  } else {
    FinishPushRound(std::move(round));
  }
}

}  // namespace qw::test
