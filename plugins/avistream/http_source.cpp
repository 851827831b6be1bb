// The http(s) source: one libcurl transfer that downloads the whole body in
// order into an anonymous temporary file, while readers wait for the bytes
// they need. A server that answers range requests also serves single reads
// far ahead of the download (the open uses that for the index at the end of
// the file), each from a window fetched by a request of its own.
//
// Certificates and host names are verified as libcurl does by default; a
// certificate file named by SSL_CERT_FILE or CURL_CA_BUNDLE replaces the
// system's list, as for other programs that use OpenSSL or curl. Only http
// and https are followed, redirects at most kMaxRedirects times; libcurl
// reads the proxy variables (http_proxy, https_proxy, no_proxy) itself.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/avistream/source.h"

namespace avistream {

namespace {

constexpr long kMaxRedirects = 8;
constexpr long kConnectTimeoutSeconds = 20;
// A transfer that delivers nothing for this long has ended.
constexpr long kStallSeconds = 60;
// A read further than this beyond the download is a jump (when allowed): the
// headers at the start come with the download, the index at the end does not.
constexpr int64_t kJumpDistance = 64 << 10;
// Bytes fetched by one jump.
constexpr int64_t kWindowBytes = 1 << 20;

// libcurl's global state lives as long as the plug-in: set up by the first
// download, released when the plug-in is unloaded.
struct CurlGlobal {
  std::once_flag ready;
  bool initialized = false;
  ~CurlGlobal() {
    if (initialized) curl_global_cleanup();
  }
} curlGlobal;

void initCurl() {
  std::call_once(curlGlobal.ready, [] { curlGlobal.initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

const char* certificateFile() {
  for (const char* name : {"SSL_CERT_FILE", "CURL_CA_BUNDLE"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != 0) return value;
  }
  return nullptr;
}

// The options every request of the source shares.
void commonOptions(CURL* easy, const std::string& url) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lumivexor");
  if (const char* file = certificateFile()) curl_easy_setopt(easy, CURLOPT_CAINFO, file);
}

// What the user is told when a transfer fails.
plat::WString reasonFor(CURLcode code, long status) {
  switch (code) {
    case CURLE_OK:
      return u"";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return u"The server could not be found.";
    case CURLE_COULDNT_CONNECT:
      return u"The server refused the connection.";
    case CURLE_OPERATION_TIMEDOUT:
      return u"The server did not answer in time.";
    case CURLE_HTTP_RETURNED_ERROR:
      return u"The server answered with the error " + plat::fromUtf8(std::to_string(status)) + u".";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return u"The server's certificate could not be verified.";
    case CURLE_SSL_CONNECT_ERROR:
      return u"A secure connection to the server could not be made.";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return u"The connection was cut before the end of the file.";
    case CURLE_TOO_MANY_REDIRECTS:
      return u"The server redirected the address too often.";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return u"Only http and https addresses can be played.";
    default:
      return plat::fromUtf8(curl_easy_strerror(code));
  }
}

bool startsWithNoCase(const char* text, size_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

class HttpSource final : public Source {
 public:
  explicit HttpSource(std::string url) : url_(std::move(url)) {
    initCurl();
    cache_ = std::tmpfile();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (cache_ == nullptr || multi_ == nullptr || easy_ == nullptr) {
      finish(u"The download could not be started: no room for it.");
      return;
    }
    commonOptions(easy_, url_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpSource::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpSource::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_multi_add_handle(multi_, easy_);
    thread_ = std::thread([this] { run(); });
  }

  ~HttpSource() override {
    stop();
    if (thread_.joinable()) thread_.join();
    if (easy_ != nullptr) {
      if (multi_ != nullptr) curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
    }
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (cache_ != nullptr) std::fclose(cache_);
  }

  int64_t size() const override {
    std::lock_guard hold(lock_);
    return size_;
  }

  bool randomAccess() const override {
    std::lock_guard hold(lock_);
    return acceptsRanges_ && size_ >= 0 && !jumpRefused_;
  }

  void allowJumps(bool allowed) override { jumps_ = allowed; }

  bool jumpRefused() const override {
    std::lock_guard hold(lock_);
    return jumpRefused_;
  }

  void setPatience(int32_t ms) override { patienceMs_ = ms; }

  void stop() override {
    {
      std::lock_guard hold(lock_);
      stopped_ = true;
    }
    arrived_.notify_all();
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
  }

  plat::WString failure() const override {
    std::lock_guard hold(lock_);
    return failure_;
  }

  int32_t readAt(int64_t position, void* buffer, int32_t count) override {
    if (position < 0 || count <= 0 || buffer == nullptr) return 0;
    std::unique_lock hold(lock_);
    if (!waitForHeaders(hold)) return 0;
    if (size_ >= 0) {
      if (position >= size_) return 0;
      count = static_cast<int32_t>(std::min<int64_t>(count, size_ - position));
    }
    const int64_t end = position + count;
    // After a refused jump the open is read in order instead: what has not
    // arrived is not waited for while the built-in parse winds up.
    if (end > received_ && jumps_ && jumpRefused_) return 0;
    if (end > received_ && jumps_ && position > received_ + kJumpDistance && acceptsRanges_ && size_ >= 0) {
      return fromWindow(hold, position, static_cast<uint8_t*>(buffer), count);
    }
    if (!waitFor(hold, [&] { return received_ >= end; })) {
      if (stopped_ || received_ <= position) return 0;
      count = static_cast<int32_t>(received_ - position);
    }
    return readCache(position, buffer, count);
  }

 private:
  static size_t onHeader(char* text, size_t, size_t length, void* self) {
    auto* source = static_cast<HttpSource*>(self);
    std::lock_guard hold(source->lock_);
    // Each response of a redirect chain starts with its status line.
    if (startsWithNoCase(text, length, "http/")) source->headerRanges_ = false;
    if (startsWithNoCase(text, length, "accept-ranges:")) {
      std::string value(text + 14, length - 14);
      source->headerRanges_ = value.find("bytes") != std::string::npos;
    }
    return length;
  }

  static size_t onBody(char* data, size_t, size_t length, void* self) {
    auto* source = static_cast<HttpSource*>(self);
    std::unique_lock hold(source->lock_);
    if (source->stopped_) return 0;  // ends the transfer
    if (!source->headersDone_) {
      curl_off_t length64 = -1;
      curl_easy_getinfo(source->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length64);
      source->size_ = length64 >= 0 ? static_cast<int64_t>(length64) : -1;
      source->acceptsRanges_ = source->headerRanges_;
      source->headersDone_ = true;
    }
    if (std::fseek(source->cache_, static_cast<long>(source->received_), SEEK_SET) != 0 ||
        std::fwrite(data, 1, length, source->cache_) != length) {
      source->failure_ = u"The download could not be kept: the disk is full.";
      return 0;
    }
    source->received_ += static_cast<int64_t>(length);
    hold.unlock();
    source->arrived_.notify_all();
    return length;
  }

  void run() {
    int running = 1;
    while (running != 0) {
      if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
      {
        std::lock_guard hold(lock_);
        if (stopped_) break;
      }
      if (running != 0) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    CURLcode code = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    plat::WString reason = reasonFor(code, status);
    {
      std::lock_guard hold(lock_);
      // A body shorter than the length the server announced was cut.
      if (reason.empty() && size_ >= 0 && received_ < size_ && !stopped_) {
        reason = reasonFor(CURLE_PARTIAL_FILE, status);
      }
      if (reason.empty() && !headersDone_ && !stopped_) {
        // An empty body: nothing to play.
        size_ = 0;
        headersDone_ = true;
      }
    }
    finish(reason);
  }

  void finish(const plat::WString& reason) {
    {
      std::lock_guard hold(lock_);
      if (failure_.empty()) failure_ = reason;
      done_ = true;
      if (!headersDone_) headersDone_ = true;
    }
    arrived_.notify_all();
  }

  // Waits for `ready` under the lock; false when the download ended without
  // it, a stop came, or the patience ran out with no new data.
  template <typename Ready>
  bool waitFor(std::unique_lock<std::mutex>& hold, Ready ready) {
    int64_t seen = received_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs_.load());
    for (;;) {
      if (ready()) return true;
      if (stopped_ || done_) return false;
      const int32_t patience = patienceMs_.load();
      if (patience <= 0) {
        arrived_.wait(hold);
        continue;
      }
      if (received_ != seen) {
        seen = received_;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
      }
      if (arrived_.wait_until(hold, deadline) == std::cv_status::timeout && received_ == seen && !ready()) {
        if (failure_.empty()) failure_ = u"The server stopped sending.";
        return false;
      }
    }
  }

  bool waitForHeaders(std::unique_lock<std::mutex>& hold) {
    return waitFor(hold, [&] { return headersDone_; }) || headersDone_;
  }

  int32_t readCache(int64_t position, void* buffer, int32_t count) {
    // The lock is held: the download writes to the same file.
    if (std::fseek(cache_, static_cast<long>(position), SEEK_SET) != 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), cache_));
  }

  // A read far ahead of the download, from a window fetched with a range
  // request (kept for the reads that follow it).
  int32_t fromWindow(std::unique_lock<std::mutex>& hold, int64_t position, uint8_t* out, int32_t count) {
    auto found = windows_.upper_bound(position);
    if (found != windows_.begin()) {
      --found;
      const int64_t start = found->first;
      const std::vector<uint8_t>& bytes = found->second;
      if (position + count <= start + static_cast<int64_t>(bytes.size())) {
        std::memcpy(out, bytes.data() + (position - start), static_cast<size_t>(count));
        return count;
      }
    }
    const int64_t last = std::min(size_, position + std::max<int64_t>(count, kWindowBytes)) - 1;
    hold.unlock();
    std::vector<uint8_t> bytes;
    const bool fetched = fetchRange(position, last, bytes);
    hold.lock();
    if (!fetched) {
      jumpRefused_ = true;
      return 0;
    }
    const int32_t got = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(bytes.size())));
    std::memcpy(out, bytes.data(), static_cast<size_t>(got));
    windows_[position] = std::move(bytes);
    return got;
  }

  struct RangeFetch {
    HttpSource* source;
    std::vector<uint8_t>* bytes;
    size_t limit;
  };

  static size_t onRangeBody(char* data, size_t, size_t length, void* self) {
    auto* fetch = static_cast<RangeFetch*>(self);
    if (fetch->bytes->size() + length > fetch->limit) return 0;  // more than asked for: not a range
    fetch->bytes->insert(fetch->bytes->end(), data, data + length);
    return length;
  }

  static int onRangeProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* fetch = static_cast<RangeFetch*>(self);
    std::lock_guard hold(fetch->source->lock_);
    return fetch->source->stopped_ ? 1 : 0;
  }

  // True when the server sent exactly the bytes first..last as a partial answer.
  bool fetchRange(int64_t first, int64_t last, std::vector<uint8_t>& bytes) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return false;
    commonOptions(easy, url_);
    const std::string range = std::to_string(first) + "-" + std::to_string(last);
    RangeFetch fetch{this, &bytes, static_cast<size_t>(last - first + 1)};
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpSource::onRangeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fetch);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpSource::onRangeProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &fetch);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    return code == CURLE_OK && status == 206 && bytes.size() == fetch.limit;
  }

  const std::string url_;
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::FILE* cache_ = nullptr;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  std::thread thread_;
  std::atomic<bool> jumps_{false};
  std::atomic<int32_t> patienceMs_{0};
  // Guarded by lock_.
  int64_t size_ = -1;
  int64_t received_ = 0;
  bool headerRanges_ = false;
  bool acceptsRanges_ = false;
  bool headersDone_ = false;
  bool done_ = false;
  bool stopped_ = false;
  bool jumpRefused_ = false;
  plat::WString failure_;
  std::map<int64_t, std::vector<uint8_t>> windows_;
};

}  // namespace

bool isHttpAddress(const char16_t* path) {
  if (path == nullptr) return false;
  const plat::WView view(path);
  return view.rfind(u"http://", 0) == 0 || view.rfind(u"https://", 0) == 0;
}

Source* openHttp(const char16_t* url) {
  if (!isHttpAddress(url)) return nullptr;
  return new HttpSource(plat::toUtf8(plat::WView(url)));
}

}  // namespace avistream
