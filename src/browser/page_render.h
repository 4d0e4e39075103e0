#pragma once
// One page rendered for the program: loaded in a private, memory-only browser profile with the scheme's
// browser identification and cookie, its scripts run, and handed back as document.documentElement.outerHTML
// once it has settled (loaded, nothing in flight and no request for the quiet time) or the deadline came.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/render_protocol.h"

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace qw::browser {

class CookieMirror;
class DocumentReader;
class RequestCounter;

class PageRender final : public QObject {
  Q_OBJECT

 public:
  explicit PageRender(RenderJob job, QObject* parent = nullptr);
  ~PageRender() override;

  // Starts the load; finished comes once, later.
  void Start();
  std::uint64_t Id() const { return job_.id; }

 signals:
  // The answer's line in pieces, the last with its line break.
  void finished(const std::vector<std::string>& line);

 private:
  void GiveCookies();
  // The cookies to hand back: those the next fetch of the page's address sends that differ from the job's,
  // and the job's that it no longer sends as "name=deleted".
  std::string ChangedCookies() const;
  void LoadingChanged(const QWebEngineLoadingInfo& info);
  void Poll();
  void Settle();
  void DeadlineCame();
  void Snapshot(bool final);
  // Answers with the document read into line_, or without one, with error.
  void Finish(bool document, QString error = {});

  RenderJob job_;
  QUrl url_;
  QWebEngineProfile* profile_ = nullptr;
  RequestCounter* counter_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QTimer poll_;
  QTimer deadline_;
  QTimer grace_;
  // Since the page last made a request, and since it finished loading.
  QElapsedTimer sinceRequest_;
  QElapsedTimer sinceLoad_;
  bool loaded_ = false;
  // A load has ended with a document shown.
  bool documentLoaded_ = false;
  // Loads started and not yet ended.
  int loadsUnderWay_ = 0;
  bool polling_ = false;
  bool settling_ = false;
  bool deadlineHit_ = false;
  // A process of the engine ended under the page.
  bool engineBroke_ = false;
  bool done_ = false;
  int status_ = 0;
  QString loadError_;
  // The answer's line, the settled document escaped into it as it is read.
  RenderAnswerLine line_;
  // Snapshots taken so far, which names each.
  int reads_ = 0;
  std::unique_ptr<DocumentReader> loadedReader_;
  std::unique_ptr<DocumentReader> finalReader_;
  // The document as it stood when the load finished (UTF-8 in slices, cut to the job's size), for a page
  // whose scripts never yield again; while it is read, the part read so far.
  std::optional<std::vector<std::string>> loadedHtml_;
  std::vector<std::string> loading_;
  std::size_t loadingBytes_ = 0;
  CookieMirror* cookies_ = nullptr;
  // The job's cookies as given, by name.
  std::map<std::string, std::string> given_;
};

}  // namespace qw::browser
