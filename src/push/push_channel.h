#pragma once
// The push channels: where the new titles go besides the desktop. Each is a row of push_channels, made when
// first needed; its kind names the service and its config is a UTF-8 JSON object of that kind's fields
// (addresses, keys, passwords). Names and captions are GBK like every text of the core.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

class Connection;

struct PushChannel {
  int id = 0;  // 0 for a channel not stored yet
  // One of the kinds of PushKinds() (push_kinds.h): "webhook", "mail", "ntfy", ...
  std::string kind;
  // The user's name for it; GBK.
  std::string name;
  // The kind's fields as a UTF-8 JSON object.
  std::string config = "{}";
  bool enabled = true;
  // Only articles a 关注词 matched go out on it.
  bool watchedOnly = false;
};

// Makes the table when it is missing; false when the database refuses. A channel's id is never given to
// another channel, even after it is deleted, so that nothing of a deleted channel can pass to a new one.
bool EnsurePushChannels(Connection& connection);

// The stored channels in id order; none without the table.
std::vector<PushChannel> ReadPushChannels(Connection& connection);
std::optional<PushChannel> ReadPushChannel(Connection& connection, int id);

// Stores the channel (a new one gets its id) and makes the database file private to its owner, as it now
// holds secrets. A field that takes one of a few words and holds another is refused (CheckPushChannel).
// error receives why it failed.
bool SavePushChannel(Connection& connection, PushChannel& channel, std::string& error);
// Deletes the channel with its waiting messages and its health, in one unit.
bool DeletePushChannel(Connection& connection, int id, std::string& error);

// A config object of the fields given as key and UTF-8 text.
std::string MakeConfig(const std::map<std::string, std::string>& fields);

// One config field as text (numbers as decimals); "" when missing.
std::string ConfigText(const std::string& config, std::string_view key);

// The texts of the channel's config that must never be shown: the values of its secret fields and, for a
// secret address, the longer pieces of its path and query, where services keep their keys.
std::vector<std::string> ChannelSecrets(const PushChannel& channel);
// text with every secret replaced by "***", the longest first, so that no piece of a longer one survives.
std::string HideSecrets(std::string text, const std::vector<std::string>& secrets);

// Makes the database file readable and writable by its owner alone when push_channels holds a row; true when
// it is so (or nothing needs hiding).
bool KeepDatabasePrivate(Connection& connection);

}  // namespace qw
