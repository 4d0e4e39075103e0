// Whether a round pushes, remembered from round to round: a channel switched on or off through another
// connection and push tables gone from under the rounds are seen by the next round.
#include "push/push_gate.h"

#include <gtest/gtest.h>

#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "storage/database_fixture.h"

namespace qw {
namespace {

class PushGateTest : public test::DatabaseTest {};

TEST_F(PushGateTest, SeesWhatOtherConnectionsAndTheSchemaChanged) {
  Connection options;  // as the options window keeps its own
  ASSERT_EQ(OpenDatabase(options, path_), OpenResult::Opened);
  PushGate gate;
  EXPECT_FALSE(gate.Ready(main_));

  PushChannel channel{0, "webhook", "x", R"({"url":"http://127.0.0.1:9/"})", true, false};
  std::string error;
  ASSERT_TRUE(SavePushChannel(options, channel, error)) << error;
  EXPECT_EQ(gate.Ready(main_), std::optional<std::int64_t>(0));
  EXPECT_TRUE(HasTable(main_, "push_rounds"));

  ASSERT_TRUE(Execute(options, "insert into push_rounds(id,first,schemes,watching) values(41,1,'1','')"));
  EXPECT_EQ(gate.Ready(main_), std::optional<std::int64_t>(41));

  ASSERT_TRUE(Execute(main_, "drop table push_rounds"));
  EXPECT_EQ(gate.Ready(main_), std::optional<std::int64_t>(0));
  EXPECT_TRUE(HasTable(main_, "push_rounds"));

  channel.enabled = false;
  ASSERT_TRUE(SavePushChannel(options, channel, error)) << error;
  EXPECT_FALSE(gate.Ready(main_));
}

}  // namespace
}  // namespace qw
