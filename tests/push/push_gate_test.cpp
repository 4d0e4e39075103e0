// Whether a round pushes, remembered from round to round: asked again after a channel is saved or deleted
// through any connection of the program, after the sender saw another program switch one, and after a
// round could not write its row.
#include "push/push_gate.h"

#include <gtest/gtest.h>

#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "push/push_sender.h"
#include "storage/database.h"
#include "storage/database_fixture.h"
#include "support/waits.h"

namespace qw {
namespace {

class PushGateTest : public test::DatabaseTest {};

TEST_F(PushGateTest, AsksAgainOnlyWhenTold) {
  Connection options;  // as the options window keeps its own
  ASSERT_EQ(OpenDatabase(options, path_), OpenResult::Opened);
  PushGate gate;
  EXPECT_FALSE(gate.Ready(main_));

  PushChannel channel{0, "webhook", "x", R"({"url":"http://127.0.0.1:9/"})", true, false};
  std::string error;
  ASSERT_TRUE(SavePushChannel(options, channel, error)) << error;
  EXPECT_EQ(gate.Ready(main_), std::optional<std::int64_t>(0));
  EXPECT_TRUE(HasTable(main_, "push_rounds"));

  // Unseen until told: rounds ask nothing while nothing changed.
  ASSERT_TRUE(Execute(main_, "drop table push_rounds"));
  EXPECT_EQ(gate.Ready(main_), std::optional<std::int64_t>(0));
  gate.Forget();
  EXPECT_EQ(gate.Ready(main_), std::optional<std::int64_t>(0));
  EXPECT_TRUE(HasTable(main_, "push_rounds"));

  channel.enabled = false;
  ASSERT_TRUE(SavePushChannel(options, channel, error)) << error;
  EXPECT_FALSE(gate.Ready(main_));
}

TEST_F(PushGateTest, TheSenderTellsWhatAnotherProgramSwitched) {
  PushGate gate;
  PushChannel channel{0, "webhook", "x", R"({"url":"http://127.0.0.1:9/"})", false, false};
  std::string error;
  ASSERT_TRUE(SavePushChannel(main_, channel, error)) << error;
  SenderOptions options;
  options.database = path_;
  PushSender sender(std::move(options));
  ASSERT_FALSE(gate.Ready(main_));

  // Another program's options window, unseen by this program's connections.
  Connection other;
  ASSERT_EQ(OpenDatabase(other, path_), OpenResult::Opened);
  ASSERT_TRUE(Execute(other, "update push_channels set enabled=1"));
  sender.Wake();
  EXPECT_TRUE(test::Eventually([&] { return gate.Ready(main_).has_value(); }));
}

}  // namespace
}  // namespace qw
