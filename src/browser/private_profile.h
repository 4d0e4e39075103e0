#pragma once
// The browser profile every page of the helpers is opened in: nothing kept on disk (no storage name, cache
// in memory, no persistent cookie), nothing shared with another page, the given browser identification and
// Chinese first among the languages. What the helpers allow a page to reach is set up here too, so every
// page of theirs is held by the same rules.

#include <string>

class QObject;
class QWebEngineProfile;

namespace qw::browser {

// A new off-the-record profile owned by parent; ua empty keeps the engine's own identification.
QWebEngineProfile* NewPrivateProfile(const std::string& ua, QObject* parent);

}  // namespace qw::browser
