#pragma once
// Reads the document a page shows (document.documentElement.outerHTML) out of its renderer a slice at a time.
// The whole document never crosses over as one message nor lies in the helper as UTF-16 text: each slice
// comes as text of a bounded size, is handed on in UTF-8 and let go. The first slice comes with the address
// of the document shown, in the one call that takes the snapshot, so a small page costs one call as before.
// The snapshot is kept in the helper's own world of the page, where the page's scripts cannot reach it, and
// is dropped there once read.

#include <QObject>
#include <QString>
#include <functional>
#include <string_view>

class QWebEnginePage;

namespace qw::browser {

class DocumentReader final : public QObject {
  Q_OBJECT

 public:
  // Told the address of the document shown once the snapshot is taken; false reads nothing further.
  using Taken = std::function<bool(const QString& address)>;
  // Each slice, whole characters in UTF-8; false when no more is wanted.
  using Slice = std::function<bool(std::string_view utf8)>;
  // Once all that was wanted has been read.
  using Read = std::function<void()>;

  // name tells this snapshot apart from others of the same page.
  DocumentReader(QWebEnginePage* page, int name, Taken taken, Slice slice, Read read,
                 QObject* parent = nullptr);

  // Takes the snapshot and reads it. Called once.
  void Start();
  // Reads no further; the snapshot goes from the page.
  void Stop();

 private:
  void Ask(const QString& script, bool first);
  void Got(const QString& text);

  QWebEnginePage* page_;
  const QString variable_;
  Taken taken_;
  Slice slice_;
  Read read_;
  qint64 length_ = 0;
  qint64 from_ = 0;
  bool dropped_ = false;
};

}  // namespace qw::browser
