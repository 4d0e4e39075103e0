#pragma once
// The engine's way to the network, for every helper that opens pages of strangers: every connection goes
// through the process's guard proxy (browser/guard_proxy.h), which lets a page reach the internet and, when
// its own address is on this machine or the user's network, its own service there; WebRTC makes no
// connection of its own; and only the web's own URL schemes load (http, https, ws, wss, data, blob, about).

#include <QByteArrayList>
#include <QStringList>
#include <string>

class QUrl;
class QWebEnginePage;

namespace qw::browser {

// Starts the process's guard proxy, once, and returns the engine switches that send everything through it;
// empty, with why in English, when it cannot start: the helper then opens no page at all.
QByteArrayList NetworkGuardSwitches(std::string& why);

// Puts page, and the profile it belongs to, under the rule of pageAddress's host. Call before the page
// loads anything; the rule ends with the page. The engine must have been started with the switches above:
// without them its connections do not pass the guard at all.
void GuardPage(QWebEnginePage* page, const QUrl& pageAddress);

// The hosts the guard refused to page so far, the first few.
QStringList RefusedHosts(const QWebEnginePage* page);

}  // namespace qw::browser
