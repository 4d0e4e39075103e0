/*
 * Each call runs one push request on a new libcurl easy handle on the caller's thread. Exchange
 * sets what both kinds share: no signals, no redirect, no proxy, the time limits, a progress
 * callback that watches the stop token, and an error buffer. PostHttp or SendMail then add their
 * own options and run curl_easy_perform. All callbacks work on the one Transfer inside the
 * Exchange, which holds the start of the body, the last Retry-After header, the stop token and the
 * mail being uploaded. Send picks the function by the request's kind, and failures come back as a
 * PushAnswer with answered false and error set.
 */
#include "push/push_transport.h"

#include <curl/curl.h>

#include <ctime>
#include <memory>

#include "fetch/redirect.h"
#include "fetch/retry_after.h"

namespace qw {
namespace {

// What is kept of an answer's body: enough to tell the service's words.
constexpr std::size_t kAnswerKept = 4096;

// The callbacks of one transfer share this through their user pointer; it lives inside the
// Exchange, so its address stays fixed while libcurl holds it.
struct Transfer {
  std::string body;
  std::string retryAfter;
  std::stop_token stop;
  std::string upload;
  std::size_t uploaded = 0;
};

// Keeps at most kAnswerKept bytes but reports every byte as taken, because a smaller return would
// make libcurl end the transfer with a write error. With 4000 bytes kept and a 500-byte chunk, 96
// are appended and 500 returned.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->body.size() < kAnswerKept) {
    transfer->body.append(data, std::min(bytes, kAnswerKept - transfer->body.size()));
  }
  return bytes;
}

// Called for every header line of every response in the exchange; a later Retry-After replaces an
// earlier one, and lines without it leave the kept value as it was.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string value = HeaderValue(std::string_view(data, size * count), "Retry-After");
  if (!value.empty()) transfer->retryAfter = std::move(value);
  return size * count;
}

// Copies the mail to libcurl from where the last call stopped, as much as fits in the buffer; once
// all of it is copied it returns 0, which libcurl takes as the end of the upload.
std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t room = size * count;
  const std::size_t left = transfer->upload.size() - transfer->uploaded;
  const std::size_t bytes = std::min(room, left);
  transfer->upload.copy(buffer, bytes, transfer->uploaded);
  transfer->uploaded += bytes;
  return bytes;
}

// Any nonzero return makes libcurl abort the transfer, so a requested stop ends it at the next
// progress call rather than at the timeout.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
constexpr const char* kNoLibcurl = "libcurl could not start";
using Slist = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// One transfer's handle, with what every push shares set: bounded in time, stoppable, no proxy, no redirect.
struct Exchange {
  Exchange(const PushLimits& limits, std::stop_token stop);
  // libcurl holds the addresses of the transfer and the error buffer.
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  Easy easy{curl_easy_init(), &curl_easy_cleanup};
  Transfer transfer;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

Exchange::Exchange(const PushLimits& limits, std::stop_token stop) {
  transfer.stop = std::move(stop);
  CURL* const e = easy.get();
  // Without a handle nothing is set; the callers check easy and answer with kNoLibcurl.
  if (e == nullptr) return;
  // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters with several
  // delivering threads; an empty PROXY turns proxies off, including those from the environment.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count()));
  // Progress reporting must be on, or OnProgress is never called and a stop could not cut a
  // transfer off.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
  if (!limits.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, limits.caFile.c_str());
}

// The error buffer holds libcurl's detailed words when it wrote any; otherwise the generic text
// for the code is used.
std::string ErrorText(CURLcode code, const char* buffer) {
  return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

}  // namespace

PushAnswer PostHttp(const HttpPush& request, const PushLimits& limits, std::stop_token stop) {
  PushAnswer answer;
  Exchange exchange(limits, std::move(stop));
  if (!exchange.easy) {
    answer.error = kNoLibcurl;
    return answer;
  }
  CURL* e = exchange.easy.get();
  Transfer& transfer = exchange.transfer;
  const char* const errorBuffer = exchange.errorBuffer;
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  Slist headers(nullptr, &curl_slist_free_all);
  for (const std::string& line : request.headers) {
    // libcurl keeps the list's pointer and does not copy the list, so it must live until
    // curl_easy_perform returns; it is freed when headers goes out of scope.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  // No "Expect: 100-continue" wait on larger bodies.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  // With the size given, the body is sent byte for byte and not measured up to a zero byte;
  // POSTFIELDS points into request.body, which lives through the transfer.
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  const CURLcode code = curl_easy_perform(e);
  if (code != CURLE_OK) {
    answer.error = ErrorText(code, errorBuffer);
    return answer;
  }
  answer.answered = true;
  // Any status counts as answered here; judging a 4xx or 5xx is left to the caller.
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(transfer.body);
  // The header is read only when the status asks for a pause, and it is turned into a delay
  // counted from now.
  if (AsksForPause(answer.status))
    answer.retryAfter = RetryAfterDelay(transfer.retryAfter, std::time(nullptr));
  return answer;
}

PushAnswer SendMail(const MailPush& request, const PushLimits& limits, std::stop_token stop) {
  PushAnswer answer;
  Exchange exchange(limits, std::move(stop));
  if (!exchange.easy) {
    answer.error = kNoLibcurl;
    return answer;
  }
  CURL* e = exchange.easy.get();
  Transfer& transfer = exchange.transfer;
  // Copied because OnRead takes the mail from the Transfer.
  transfer.upload = request.mail;
  const char* const errorBuffer = exchange.errorBuffer;
  // Only the three words are known; any other would send the password in the clear.
  if (request.tls != "smtps" && request.tls != "starttls" && request.tls != "none") {
    answer.error = "unknown encryption \"" + request.tls + "\"";
    return answer;
  }
  const bool smtps = request.tls == "smtps";
  const std::string url =
      std::string(smtps ? "smtps://" : "smtp://") + request.server + ":" + std::to_string(request.port);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // STARTTLS is required, never merely tried: a password never crosses the network in the clear.
  if (request.tls == "starttls") curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  // A server that cannot prove its name gets neither the login nor the mail.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl check that the certificate names the host.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.cafile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, request.cafile.c_str());
  if (!request.user.empty()) {
    curl_easy_setopt(e, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, request.password.c_str());
    // The login in the AUTH command itself: one exchange less, which every server takes.
    curl_easy_setopt(e, CURLOPT_SASL_IR, 1L);
  }
  const std::string from = "<" + request.from + ">";
  curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str());
  Slist recipients(nullptr, &curl_slist_free_all);
  std::string to = request.to;
  for (std::size_t start = 0; start <= to.size();) {
    std::size_t end = to.find_first_of(",;", start);
    if (end == std::string::npos) end = to.size();
    std::string one = to.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty()) recipients.reset(curl_slist_append(recipients.release(), ("<" + one + ">").c_str()));
    start = end + 1;
  }
  curl_easy_setopt(e, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &OnRead);
  curl_easy_setopt(e, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  const CURLcode code = curl_easy_perform(e);
  // The reply code is read even when perform failed, so a server's refusal still carries its code.
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  answer.status = status;
  if (code != CURLE_OK) {
    answer.error = ErrorText(code, errorBuffer);
    return answer;
  }
  answer.answered = true;
  // A mail answer has no body of its own, so the body names the last reply code.
  answer.body = "SMTP " + std::to_string(status);
  return answer;
}

PushAnswer Send(const PushRequest& request, const PushLimits& limits, std::stop_token stop) {
  // A request that is not mail is an HttpPush, the variant's only other kind.
  if (const MailPush* mail = std::get_if<MailPush>(&request)) return SendMail(*mail, limits, std::move(stop));
  return PostHttp(std::get<HttpPush>(request), limits, std::move(stop));
}

}  // namespace qw
