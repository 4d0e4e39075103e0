// The tab 推送 on a real database: adding a channel through its dialog, switching it, its health in the
// list, deleting it, and 测试推送 against a local receiver, whose answer is shown without the channel's key.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include "push/push_channel.h"
#include "push/push_outbox.h"
#include "storage/database.h"
#include "support/http_test_server.h"
#include "text/encoding.h"
#include "ui/main/message_boxes.h"
#include "ui/options/push_channel_dialog.h"
#include "ui/options/push_tab.h"
#include "ui_harness.h"

using namespace qw;
using namespace qw::test;

class PushTabTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test: each gets a fresh program directory and database, and every message
  // the code would show is caught as text in messages_ instead of a box, so tests can check its
  // wording.
  void init() {
    dir_ = std::make_unique<ProgramDir>();
    dir_->CreateDatabase();
    QVERIFY(OpenDatabase(connection_, dir_->Database()) == OpenResult::Opened);
    messages_.clear();
    ui::SetMessageHandler([this](const ui::MessageRequest& request) { messages_.push_back(request.text); });
  }
  // The handler is cleared first because it captures this; the connection is closed before the
  // directory that holds its database file is removed.
  void cleanup() {
    ui::SetMessageHandler(nullptr);
    connection_.Close();
    dir_.reset();
  }

  void addingSwitchingAndDeletingAChannel() {
    ui::PushTab tab(connection_, {});
    tab.Load();
    // Stands in for the user filling the dialog; it returns false as soon as a check fails, and
    // the row count asserted after the click is where such a failure shows.
    tab.runDialog = [](ui::PushChannelDialog& dialog) {
      dialog.Kind().setCurrentIndex(dialog.Kind().findData(QStringLiteral("ntfy")));
      dialog.Name().setText(QStringLiteral("我的手机"));
      // The service's own address is there to start with, and stays editable.
      if (dialog.Field("server")->text() != QStringLiteral("https://ntfy.sh")) return false;
      if (dialog.Host().text() != QStringLiteral("推送时连接的主机：ntfy.sh")) return false;
      // The host line follows the server field as it is edited, not only the kind's starting
      // address.
      dialog.Field("server")->setText(QStringLiteral("http://127.0.0.1:9"));
      if (dialog.Host().text() != QStringLiteral("推送时连接的主机：127.0.0.1")) return false;
      // A masked webhook address still names its host.
      dialog.Kind().setCurrentIndex(dialog.Kind().findData(QStringLiteral("dingtalk")));
      if (dialog.Host().text() != QStringLiteral("推送时连接的主机：oapi.dingtalk.com")) return false;
      // After switching kinds the server is set again, so the test does not depend on the earlier
      // value surviving the switch.
      dialog.Kind().setCurrentIndex(dialog.Kind().findData(QStringLiteral("ntfy")));
      dialog.Field("server")->setText(QStringLiteral("http://127.0.0.1:9"));
      dialog.Field("topic")->setText(QStringLiteral("qw-topic-7"));
      dialog.WatchedOnly().setChecked(true);
      return true;
    };
    tab.AddButton().click();
    QCOMPARE(tab.List().rowCount(), 1);
    QCOMPARE(tab.List().item(0, ui::PushTab::kName)->text(), QStringLiteral("我的手机"));
    QCOMPARE(tab.List().item(0, ui::PushTab::kKind)->text(), QStringLiteral("ntfy"));
    // A new channel comes out enabled; the watched-only column shows the same word because the box
    // was ticked.
    QCOMPARE(tab.List().item(0, ui::PushTab::kEnabled)->text(), QStringLiteral("是"));
    QCOMPARE(tab.List().item(0, ui::PushTab::kWatchedOnly)->text(), QStringLiteral("是"));
    const std::vector<PushChannel> stored = ReadPushChannels(connection_);
    QCOMPARE(stored.size(), 1u);
    QCOMPARE(ConfigText(stored[0].config, "topic"), std::string("qw-topic-7"));

    // The health the sender records shows in the list.
    QVERIFY(EnsurePushTables(connection_));
    // Two failures on the same channel: the list is expected to show the later error and a count
    // of 2.
    QVERIFY(RecordFailure(connection_, stored[0].id, "HTTP 502"));
    QVERIFY(RecordFailure(connection_, stored[0].id, "HTTP 503"));
    // Loaded again so the list reads the rows written directly to the database.
    tab.Load();
    QCOMPARE(tab.List().item(0, ui::PushTab::kLastError)->text(), QStringLiteral("HTTP 503"));
    QCOMPARE(tab.List().item(0, ui::PushTab::kFailures)->text(), QStringLiteral("2"));

    // The buttons act on the selected channel, so it is selected by id before each click.
    tab.Select(stored[0].id);
    tab.ToggleButton().click();
    QCOMPARE(tab.List().item(0, ui::PushTab::kEnabled)->text(), QStringLiteral("否"));
    QVERIFY(!ReadPushChannels(connection_)[0].enabled);

    tab.Select(stored[0].id);
    tab.DeleteButton().click();
    QCOMPARE(tab.List().rowCount(), 0);
    QVERIFY(ReadPushChannels(connection_).empty());
    // The whole add, toggle and delete flow raised no message at all.
    QVERIFY(messages_.empty());
  }

  // 加密方式 is chosen from its three words, so no other word can send a password in the clear; a word stored
  // in capitals shows as the same word, and one that is none of them is refused on saving.
  void mailEncryptionIsOneOfThreeWords() {
    ui::PushTab tab(connection_, {});
    tab.Load();
    tab.runDialog = [](ui::PushChannelDialog& dialog) {
      dialog.Kind().setCurrentIndex(dialog.Kind().findData(QStringLiteral("mail")));
      QComboBox* tls = dialog.Choice("tls");
      // The encryption must be a drop-down, never a free text field, holding exactly three words
      // with smtps chosen at first.
      if (tls == nullptr || dialog.Field("tls") != nullptr || tls->count() != 3) return false;
      if (tls->itemText(0) != QStringLiteral("smtps") || tls->itemText(1) != QStringLiteral("starttls") ||
          tls->itemText(2) != QStringLiteral("none") || tls->currentText() != QStringLiteral("smtps"))
        return false;
      // Index 1 is starttls, so the stored config is expected to read starttls.
      tls->setCurrentIndex(1);
      dialog.Field("server")->setText(QStringLiteral("127.0.0.1"));
      dialog.Field("from")->setText(QStringLiteral("me@example.org"));
      dialog.Field("to")->setText(QStringLiteral("you@example.org"));
      return true;
    };
    tab.AddButton().click();
    const std::vector<PushChannel> stored = ReadPushChannels(connection_);
    QCOMPARE(stored.size(), 1u);
    QCOMPARE(ConfigText(stored[0].config, "tls"), std::string("starttls"));

    PushChannel capitals = stored[0];
    // Capitals and surrounding spaces; the dialog is expected to show the matching lowercase word.
    capitals.config = MakeConfig({{"server", "127.0.0.1"}, {"tls", " STARTTLS "}});
    ui::PushChannelDialog shown(capitals);
    QCOMPARE(shown.Choice("tls")->currentText(), QStringLiteral("starttls"));

    PushChannel wrong = stored[0];
    wrong.config = MakeConfig({{"server", "127.0.0.1"}, {"tls", "ssl"}});
    std::string error;
    QVERIFY(!SavePushChannel(connection_, wrong, error));
    // The error comes back in GBK and is converted before the list of allowed words is looked for
    // in it.
    QVERIFY2(QString::fromStdString(GbkToUtf8(error)).contains(QStringLiteral("smtps、starttls、none")),
             error.c_str());
    // The refused save left the stored row untouched.
    QCOMPARE(ConfigText(ReadPushChannels(connection_)[0].config, "tls"), std::string("starttls"));
  }

  void testPushShowsTheAnswerWithoutTheKey() {
    HttpTestServer receiver([](const ReceivedRequest&) {
      // The answer repeats the token from the request path, so the check on the shown message
      // proves it was removed.
      return MakeResponse(400, "{\"error\":\"token tok-5ecret-42 unknown\"}");
    });
    PushChannel channel{0,    "webhook", "hook", MakeConfig({{"url", receiver.Url("/in/tok-5ecret-42")}}),
                        true, false};
    std::string error;
    // Select below uses channel.id, so the save is relied on to write the new id back into
    // channel.
    QVERIFY(SavePushChannel(connection_, channel, error));
    ui::PushTab tab(connection_, {});
    tab.Load();
    tab.Select(channel.id);
    // The spy is attached before the click so an early signal is not missed.
    QSignalSpy answered(&tab, &ui::PushTab::testAnswered);
    tab.TestButton().click();
    // The window goes on while the sample is under way.
    QVERIFY(!tab.TestButton().isEnabled());
    // Waits up to 5000 ms while the event loop runs, letting the test's answer arrive.
    QVERIFY(answered.wait(5000));
    QCOMPARE(messages_.size(), 1u);
    QVERIFY2(messages_[0].startsWith(QStringLiteral("测试推送失败：HTTP 400")), qPrintable(messages_[0]));
    QVERIFY2(!messages_[0].contains(QStringLiteral("tok-5ecret-42")), qPrintable(messages_[0]));
    // Exactly one request reached the receiver for one click.
    QCOMPARE(receiver.Requests().size(), 1u);
    QVERIFY(tab.TestButton().isEnabled());
  }

 private:
  // Held by pointer so init can make a fresh directory and cleanup can remove it.
  std::unique_ptr<ProgramDir> dir_;
  Connection connection_;
  std::vector<QString> messages_;
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(PushTabTest)
#include "push_tab_test.moc"
