/*
 * Serves one HTTP exchange per connection for tests. A polling acceptor thread takes each
 * connection and hands it to its own worker thread, which wraps it in a Connection (plain or TLS),
 * reads the request, records it and passes it to the handler through a CountedStream. Every
 * blocking wait polls the shared stopping flag in short slices, so destroying the server can join
 * all of its threads. Certificates are made with OpenSSL at call time from P-256 keys: either a CA
 * plus a leaf, or a self-signed leaf. MakeResponse and MakeChunkedResponse build raw response
 * bytes for simple handlers.
 */
#include "support/http_test_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/loopback_sockets.h"
#include "support/temp_dir.h"

namespace qw::test {
namespace {

// How often blocked waits look at the stop flag.
constexpr int kPollSliceMs = 20;
// A request larger than this is cut off; no test sends that much.
constexpr std::size_t kMaxRequestBytes = 256u << 20;

// Throws instead of returning, so setup steps need no error path; the message names the server and
// the failing step.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("HttpTestServer: " + what); }

// ---- Certificates
// ------------------------------------------------------------------------------------------

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) Fail("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for key, signed by issuerKey (issuer null: self-signed).
X509Ptr MakeCertificate(EVP_PKEY* key, const char* commonName, bool isCa, X509* issuer, EVP_PKEY* issuerKey) {
  // The process-wide atomic counter gives each certificate made in this run its own serial, even
  // when calls run concurrently.
  static std::atomic<long> serial{1};
  X509Ptr cert(X509_new());
  // Version value 2 is X.509 v3, which the extensions added below need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Valid from an hour in the past until 30 days ahead, so a client whose clock lags by up to an
  // hour still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // With no issuer the certificate names itself as issuer, and the signing step falls back to its
  // own key.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (isCa) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // Only a separately issued leaf gets an authority key identifier, taken from the signer's
    // subject key identifier.
    if (issuer != nullptr) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // X509_sign returns the signature size, so 0 means failure.
  if (X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0) Fail("signing");
  return cert;
}

// Writes whichever of cert and key are non-null into one memory buffer, certificate first; the key
// is written with no cipher and no passphrase.
std::string ToPem(X509* cert, EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (cert != nullptr) PEM_write_bio_X509(bio, cert);
  if (key != nullptr) PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The bytes are copied out before BIO_free releases the buffer they live in.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

PkeyPtr NewKey() {
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) Fail("key generation");
  return key;
}

// ---- Connections
// -------------------------------------------------------------------------------------------

// One accepted connection, plain or TLS, on a non-blocking socket.
class Connection final : public ResponseStream {
 public:
  // OpenSSL reads and writes fd_ directly; the socket still belongs to this object and is closed
  // only after SSL_free.
  Connection(Socket fd, SSL_CTX* tls, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {
    if (tls != nullptr) {
      ssl_ = SSL_new(tls);
      SSL_set_fd(ssl_, static_cast<int>(fd_));
    }
  }
  ~Connection() override {
    if (ssl_ != nullptr) {
      // A close_notify is only sent after a completed handshake.
      if (handshakeDone_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    CloseSocket(fd_);
  }

  // Plain connections need no handshake. SSL_accept is retried after waiting, with no time-out,
  // for whatever OpenSSL asks; only a stop or a dead peer ends it with false.
  bool Handshake() {
    if (ssl_ == nullptr) return true;
    while (true) {
      const int result = SSL_accept(ssl_);
      if (result == 1) return handshakeDone_ = true;
      if (!WaitForSsl(result, -1)) return false;
    }
  }

  // Reads the header block and the Content-Length body; false when the client left before finishing.
  bool ReadRequest(std::string& raw) {
    // wanted starts at the cap and shrinks once the header end is found: headers ending at offset
    // 100 with Content-Length 20 give 100 + 4 + 20 = 124. Bytes past wanted from the last read
    // stay in raw, and a header block never ended stops at kMaxRequestBytes yet returns true.
    std::size_t headerEnd = std::string::npos;
    std::size_t wanted = kMaxRequestBytes;
    char buffer[16384];
    while (raw.size() < wanted) {
      // With no time-out, ReadSome returns 0 or less only when the client left or the server is
      // stopping.
      const long n = ReadSome(buffer, sizeof buffer, -1);
      if (n <= 0) return false;
      raw.append(buffer, static_cast<std::size_t>(n));
      if (headerEnd == std::string::npos) {
        headerEnd = raw.find("\r\n\r\n");
        if (headerEnd != std::string::npos) wanted = headerEnd + 4 + ContentLength(raw.substr(0, headerEnd));
      }
    }
    return true;
  }

  // TLS writes go in pieces of at most 1 MiB, as SSL_write takes an int length. The stop flag is
  // checked before each piece, and a plain send that would block waits one poll slice and retries.
  bool Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (stopping_) return false;
      long n;
      if (ssl_ != nullptr) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 20));
        n = SSL_write(ssl_, bytes.data(), chunk);
        if (n <= 0) {
          // A wait that merely timed out loops back; only a stop or a dead connection ends the
          // send.
          if (!WaitForSsl(static_cast<int>(n), kPollSliceMs) && (stopping_ || gone_)) return false;
          continue;
        }
      } else {
        n = SendSome(fd_, bytes.data(), bytes.size());
        if (n < 0) {
          if (!WouldBlock()) return false;
          WaitFd(true, kPollSliceMs);
          continue;
        }
      }
      // A plain send may take fewer bytes than offered; the rest goes in the next round.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Repeats hour-long holds until HoldFor reports the client gone or a stop; each hold still polls
  // every kPollSliceMs.
  void Hold() override {
    while (HoldFor(std::chrono::hours(1))) {
    }
  }

  bool HoldFor(std::chrono::milliseconds duration) override {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    char scratch[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Each read waits between 1 ms and kPollSliceMs: 7 ms left gives a 7 ms slice, 500 ms left
      // gives 20.
      const int slice = static_cast<int>(std::clamp<long long>(left.count(), 1, kPollSliceMs));
      // Anything the client still sends is discarded; an end of stream or an error means it has gone.
      if (ReadSome(scratch, sizeof scratch, slice) < 0) {
        if (stopping_ || gone_) return false;
      }
    }
    // At the deadline it still reports false if the client left or a stop began during the last
    // slice.
    return !stopping_ && !gone_;
  }

 private:
  // Matches the header name in any case by lower-casing a copy; the leading CRLF keeps the request
  // line from matching. 17 is the length of "\r\ncontent-length:", and strtoull skips the spaces
  // after it. No header, or a value that does not parse, means an empty body.
  static std::size_t ContentLength(const std::string& headers) {
    std::string lower = headers;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
  }

  // Waits up to timeoutMs (-1: until stopping) for the socket; false on time-out or stop.
  bool WaitFd(bool writable, int timeoutMs) {
    // Polls in kPollSliceMs slices so a stop is seen within one slice. The time-out is checked
    // only after a slice, so a 1 ms time-out on a quiet socket still waits a full 20 ms.
    const auto start = std::chrono::steady_clock::now();
    while (!stopping_) {
      if (WaitReady(fd_, writable, kPollSliceMs)) return true;
      if (timeoutMs >= 0 &&
          std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) {
        return false;
      }
    }
    return false;
  }

  // After an SSL call returned result: waits as it asks; false (and gone_ set) when the connection is dead.
  bool WaitForSsl(int result, int timeoutMs) {
    // Only WANT_READ and WANT_WRITE can be retried; any other result, a clean close included,
    // marks the connection gone. Clearing the error queue keeps stale errors from confusing later
    // SSL_get_error calls on this thread.
    switch (SSL_get_error(ssl_, result)) {
      case SSL_ERROR_WANT_READ:
        return WaitFd(false, timeoutMs);
      case SSL_ERROR_WANT_WRITE:
        return WaitFd(true, timeoutMs);
      default:
        ERR_clear_error();
        gone_ = true;
        return false;
    }
  }

  // Bytes read (>0), 0 when nothing arrived within timeoutMs, -1 at the end of the stream, on an error or a
  // stop.
  long ReadSome(char* buffer, std::size_t size, int timeoutMs) {
    while (!stopping_ && !gone_) {
      if (ssl_ != nullptr) {
        const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
        if (n > 0) return n;
        // False from WaitForSsl means a dead connection, a stop or a time-out; only the time-out
        // returns 0.
        if (!WaitForSsl(n, timeoutMs)) return gone_ || stopping_ ? -1 : 0;
      } else {
        const long n = ReceiveSome(fd_, buffer, size);
        if (n > 0) return n;
        // 0 is the peer's orderly close and a negative result other than would-block is an error;
        // both mark the connection gone, so later calls return -1 at once.
        if (n == 0 || !WouldBlock()) {
          gone_ = true;
          return -1;
        }
        if (!WaitFd(false, timeoutMs)) return stopping_ ? -1 : 0;
      }
    }
    return -1;
  }

  Socket fd_;
  SSL* ssl_ = nullptr;
  bool handshakeDone_ = false;
  // Set when the peer closed or a fatal error happened, and never cleared.
  bool gone_ = false;
  // Refers to Impl::stopping; ~Impl joins every worker before that flag is destroyed.
  const std::atomic<bool>& stopping_;
};

}  // namespace

// ---- TlsIdentity
// -------------------------------------------------------------------------------------------

TlsIdentity TlsIdentity::SignedByTestCa() {
  // Two fresh keys: the CA signs itself, then signs the leaf for 127.0.0.1. Only the CA's PEM
  // reaches disk, for the client to trust; the leaf's certificate and key stay in memory for
  // ServerContext.
  PkeyPtr caKey = NewKey();
  X509Ptr ca = MakeCertificate(caKey.get(), "Quillwatch Test CA", true, nullptr, nullptr);
  PkeyPtr key = NewKey();
  X509Ptr cert = MakeCertificate(key.get(), "127.0.0.1", false, ca.get(), caKey.get());

  TlsIdentity identity;
  identity.certPem = ToPem(cert.get(), nullptr);
  identity.keyPem = ToPem(nullptr, key.get());
  // Every copy of the identity shares the TempDir through keepAlive, so caFile stays on disk until
  // the last copy goes.
  auto dir = std::make_shared<TempDir>();
  identity.caFile = (*dir / "ca.pem").string();
  std::ofstream(identity.caFile, std::ios::binary) << ToPem(ca.get(), nullptr);
  identity.keepAlive = dir;
  return identity;
}

// Parses the PEM strings again on each call, so each server gets its own context. The parsed cert
// and key are freed here in every case, since SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey
// take references of their own; on any failure the half-built context is freed and null is
// returned.
SSL_CTX* TlsIdentity::ServerContext() const {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  BIO* certBio = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()));
  BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  const bool ok = context != nullptr && cert != nullptr && key != nullptr &&
                  SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(certBio);
  BIO_free(keyBio);
  if (!ok && context != nullptr) {
    SSL_CTX_free(context);
    context = nullptr;
  }
  return context;
}

// With no issuer, MakeCertificate signs with the leaf's own key and adds no authority key
// identifier; caFile and keepAlive stay empty.
TlsIdentity TlsIdentity::SelfSigned() {
  PkeyPtr key = NewKey();
  X509Ptr cert = MakeCertificate(key.get(), "127.0.0.1", false, nullptr, nullptr);
  TlsIdentity identity;
  identity.certPem = ToPem(cert.get(), nullptr);
  identity.keyPem = ToPem(nullptr, key.get());
  return identity;
}

// ---- HttpTestServer
// ----------------------------------------------------------------------------------------

struct HttpTestServer::Impl {
  // done is shared with the worker, which sets it once Serve returns, so the acceptor can join
  // finished threads without blocking.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  StreamHandler handler;
  ServerOptions options;
  ConnectionGauge connections;
  bool secure = false;
  SSL_CTX* tls = nullptr;
  Socket listenFd = kNoSocket;
  int port = 0;
  // Set only by ~Impl; the acceptor and every Connection poll it.
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  // Guards requests, keepRequests and workers.
  mutable std::mutex mutex;
  std::vector<ReceivedRequest> requests;
  bool keepRequests = true;
  std::vector<Worker> workers;
  // Connections taken from the listening socket; counted under acceptMutex with the take itself.
  mutable std::mutex acceptMutex;
  int accepted = 0;

  Impl(StreamHandler h, const TlsIdentity* identity, ServerOptions o)
      : handler(std::move(h)), options(std::move(o)) {
    if (identity != nullptr) SetUpTls(*identity);
    // Port() reads port after ListenOn has filled it in.
    listenFd = ListenOn(options.address, port);
    if (listenFd == kNoSocket) Fail("listening on " + options.address);
    // The acceptor starts last, once tls and listenFd are ready for it to use.
    acceptor = std::thread([this] { AcceptLoop(); });
  }

  ~Impl() {
    // The flag is set first so every polling wait ends. The acceptor is joined before the workers
    // so none is added during their join, and tls is freed only after every Connection using it is
    // gone.
    stopping = true;
    acceptor.join();
    CloseSocket(listenFd);
    for (Worker& worker : workers) worker.thread.join();
    if (tls != nullptr) SSL_CTX_free(tls);
  }

  void SetUpTls(const TlsIdentity& identity) {
    secure = true;
    tls = identity.ServerContext();
    if (tls == nullptr) Fail("loading the certificate");
  }

  void AcceptLoop() {
    while (!stopping) {
      // A short poll instead of a blocking accept lets the loop notice stopping within
      // kPollSliceMs.
      if (!WaitReady(listenFd, false, kPollSliceMs)) continue;
      Socket fd = kNoSocket;
      {
        // The take and the count happen together under acceptMutex, so ConnectionsOpened never
        // misses a connection moving from the listener's queue to accepted.
        std::lock_guard taking(acceptMutex);
        fd = AcceptFrom(listenFd);
        if (fd != kNoSocket) ++accepted;
      }
      if (fd == kNoSocket) continue;
      auto done = std::make_shared<std::atomic<bool>>(false);
      std::lock_guard lock(mutex);
      ReapFinishedWorkers();
      workers.push_back({std::thread([this, fd, done] {
                           Serve(fd);
                           *done = true;
                         }),
                         done});
    }
  }

  // Called with mutex held, so that long runs (benchmarks) do not pile up finished threads.
  void ReapFinishedWorkers() {
    // Running workers go to the front and finished ones to the tail, which is joined and erased;
    // those joins return promptly, as done is set just before each thread's function ends.
    auto finished = std::partition(workers.begin(), workers.end(), [](const Worker& w) { return !*w.done; });
    for (auto it = finished; it != workers.end(); ++it) it->thread.join();
    workers.erase(finished, workers.end());
  }

  void Serve(Socket fd) {
    // counted is destroyed before connection, so the gauges are left even on the early returns
    // below, before the socket closes.
    Connection connection(fd, tls, stopping);
    CountedStream counted(connection, connections, options.sharedGauge);
    if (!connection.Handshake()) return;
    ReceivedRequest request;
    // A request cut short by the client or by a stop is neither recorded nor handed to the
    // handler.
    if (!connection.ReadRequest(request.raw)) return;
    {
      std::lock_guard lock(mutex);
      // Recorded before the handler runs, so a test can see the request while the handler still
      // holds the connection.
      if (keepRequests) requests.push_back(request);
    }
    handler(request, counted);
  }

  // Counts the exchange in the gauges from here until its answer starts going out (or it ends without one).
  class CountedStream final : public ResponseStream {
   public:
    // Enters both gauges here; Answering leaves them exactly once, on the first Send or at
    // destruction, whichever comes first.
    CountedStream(ResponseStream& inner, ConnectionGauge& own, ConnectionGauge* shared)
        : inner_(inner), own_(own), shared_(shared) {
      own_.Enter();
      if (shared_ != nullptr) shared_->Enter();
    }
    ~CountedStream() override { Answering(); }
    bool Send(std::string_view bytes) override {
      Answering();
      return inner_.Send(bytes);
    }
    void Hold() override { inner_.Hold(); }
    bool HoldFor(std::chrono::milliseconds duration) override { return inner_.HoldFor(duration); }

   private:
    void Answering() {
      // exchange returns the old flag, so the second and later calls do nothing.
      if (std::exchange(answering_, true)) return;
      own_.Leave();
      if (shared_ != nullptr) shared_->Leave();
    }
    ResponseStream& inner_;
    ConnectionGauge& own_;
    ConnectionGauge* shared_;
    bool answering_ = false;
  };
};

void ConnectionGauge::Enter() {
  std::lock_guard lock(mutex_);
  // The peak is the highest count reached: with now 2 and peak 2, an Enter makes both 3.
  peak_ = std::max(peak_, ++now_);
}

void ConnectionGauge::Leave() {
  std::lock_guard lock(mutex_);
  --now_;
}

int ConnectionGauge::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

int ConnectionGauge::Peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

namespace {
// Adapts a Handler by sending its whole result in one Send; that result is ignored, since the
// connection closes next either way.
HttpTestServer::StreamHandler Streaming(HttpTestServer::Handler handler) {
  return [handler = std::move(handler)](const ReceivedRequest& request, ResponseStream& stream) {
    (void)stream.Send(handler(request));
  };
}
}  // namespace

HttpTestServer::HttpTestServer(Handler handler)
    : impl_(new Impl(Streaming(std::move(handler)), nullptr, {})) {}
HttpTestServer::HttpTestServer(Handler handler, const TlsIdentity& tls)
    : impl_(new Impl(Streaming(std::move(handler)), &tls, {})) {}
HttpTestServer::HttpTestServer(StreamHandler handler) : impl_(new Impl(std::move(handler), nullptr, {})) {}
HttpTestServer::HttpTestServer(StreamHandler handler, const TlsIdentity& tls)
    : impl_(new Impl(std::move(handler), &tls, {})) {}
// The only constructor taking ServerOptions serves plain HTTP; every constructor throws from Impl
// when listening or loading the certificate fails.
HttpTestServer::HttpTestServer(StreamHandler handler, const ServerOptions& options)
    : impl_(new Impl(std::move(handler), nullptr, options)) {}
HttpTestServer::~HttpTestServer() = default;

int HttpTestServer::Port() const { return impl_->port; }

std::string HttpTestServer::Url(std::string_view pathAndQuery) const {
  // A certificate is checked against the name: Windows' TLS (Schannel, in curl 7.88) refuses one for a bare
  // address, so a secure server on 127.0.0.1 goes by localhost, which its certificate names too.
  const std::string host =
      impl_->secure && impl_->options.address == "127.0.0.1" ? "localhost" : impl_->options.address;
  return std::string(impl_->secure ? "https" : "http") + "://" + host + ":" + std::to_string(impl_->port) +
         std::string(pathAndQuery);
}

const ConnectionGauge& HttpTestServer::Connections() const { return impl_->connections; }

// Adds the connections already taken to those still queued on the listener, under the same lock as
// the take.
int HttpTestServer::ConnectionsOpened() const {
  std::lock_guard taking(impl_->acceptMutex);
  return impl_->accepted + WaitingConnections(impl_->listenFd);
}

void HttpTestServer::KeepRequests(bool keep) {
  std::lock_guard lock(impl_->mutex);
  impl_->keepRequests = keep;
}

// A copy taken under the lock, so the caller can read it while workers go on recording.
std::vector<ReceivedRequest> HttpTestServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

HttpTestServer::StreamHandler HttpTestServer::NeverAnswer() {
  // No bytes are ever sent, so the gauges stay entered until the stream is destroyed when the
  // client leaves or the server stops.
  return [](const ReceivedRequest&, ResponseStream& stream) { stream.Hold(); };
}

namespace {
// Codes not listed here get the generic reason phrase "Status".
std::string Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string HeaderLines(std::string_view extra) {
  std::string lines(extra);
  // Adds a final CRLF where it is missing, so the blank line that follows always ends the header
  // block; empty input adds nothing.
  if (!lines.empty() && !lines.ends_with("\r\n")) lines += "\r\n";
  return lines;
}
}  // namespace

std::string MakeResponse(int status, std::string_view body, std::string_view extraHeaderLines) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  // Connection: close matches the server closing each connection after one exchange.
  response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
  response += HeaderLines(extraHeaderLines);
  response += "\r\n";
  response += body;
  return response;
}

std::string MakeChunkedResponse(int status, const std::vector<std::string>& chunks,
                                std::string_view extraHeaderLines) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  response += "Transfer-Encoding: chunked\r\nConnection: close\r\n";
  response += HeaderLines(extraHeaderLines);
  response += "\r\n";
  char size[32];
  for (const std::string& chunk : chunks) {
    if (chunk.empty()) continue;  // an empty chunk would end the body
    // Chunk sizes are hexadecimal: a 300-byte chunk is announced as "12c\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    response += size;
    response += chunk;
    response += "\r\n";
  }
  // The zero-size last chunk and an empty trailer end the body.
  response += "0\r\n\r\n";
  return response;
}

}  // namespace qw::test
