#pragma once
// The service addresses a new push channel starts with. They are presets only: the channel's window shows
// each one in its field, where the user keeps or changes it before the channel is saved, and a message goes
// only to the address saved in its channel.

#include <string>

namespace qw {

// The preset address of field key of a service kind ("bark", "server"); empty where there is none (UTF-8).
std::string PresetAddress(const std::string& kind, const std::string& key);

}  // namespace qw
