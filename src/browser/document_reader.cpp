#include "browser/document_reader.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace qw::browser {
namespace {

// UTF-16 units a slice holds at most: 2 MiB of text in the helper while it is handed on.
constexpr qint64 kSliceUnits = 1 << 20;

// The slice of the snapshot in the variable NAME from FROM, never ending between the halves of a surrogate
// pair; the variable goes once its last slice has been read.
QString SliceScript(const QString& variable, qint64 from) {
  return QStringLiteral(
             "(function (d, from) {"
             " let end = Math.min(d.length, from + %1);"
             " if (end < d.length && end > from && (d.charCodeAt(end - 1) & 0xFC00) === 0xD800) end--;"
             " if (end >= d.length) delete window.%2;"
             " return d.substring(from, end);"
             "})(window.%2 || '', %3)")
      .arg(kSliceUnits)
      .arg(variable)
      .arg(from);
}

}  // namespace

DocumentReader::DocumentReader(QWebEnginePage* page, int name, Taken taken, Slice slice, Read read,
                               QObject* parent)
    : QObject(parent),
      page_(page),
      variable_(QStringLiteral("__quillwatchDocument%1").arg(name)),
      taken_(std::move(taken)),
      slice_(std::move(slice)),
      read_(std::move(read)) {}

void DocumentReader::Start() {
  // The address of the document shown, the snapshot's length and its first slice: about:blank and nothing
  // until the site's first answer arrives.
  Ask(QStringLiteral("(function () {"
                     " window.%1 = document.documentElement ? document.documentElement.outerHTML : '';"
                     " return [String(location.href), window.%1.length, %2];"
                     "})()")
          .arg(variable_, SliceScript(variable_, 0)),
      true);
}

void DocumentReader::Ask(const QString& script, bool first) {
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [this, first, guard = QPointer<DocumentReader>(this)](const QVariant& result) {
                         if (guard.isNull() || dropped_) return;
                         if (!first) {
                           Got(result.toString());
                           return;
                         }
                         const QVariantList values = result.toList();
                         const bool whole = values.size() == 3;
                         length_ = whole ? values[1].toLongLong() : 0;
                         if (!taken_(whole ? values[0].toString() : QString())) {
                           Stop();
                           return;
                         }
                         Got(whole ? values[2].toString() : QString());
                       });
}

void DocumentReader::Got(const QString& text) {
  from_ += text.size();
  const QByteArray utf8 = text.toUtf8();
  const bool more = slice_(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))) &&
                    !text.isEmpty() && from_ < length_;
  if (more) {
    Ask(SliceScript(variable_, from_), false);
    return;
  }
  Stop();
  read_();
}

void DocumentReader::Stop() {
  if (dropped_ || from_ >= length_) {
    dropped_ = true;
    return;
  }
  dropped_ = true;
  // A reading cut short leaves the snapshot behind in the page: it goes now.
  page_->runJavaScript(QStringLiteral("delete window.%1").arg(variable_), QWebEngineScript::ApplicationWorld);
}

}  // namespace qw::browser
