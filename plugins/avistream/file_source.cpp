// The local-file source: the whole medium is there, so every read is served
// at once and the file reads as the built-in reader reads it.
#include <mutex>

#include "platform/files.h"
#include "plugins/avistream/source.h"

namespace avistream {

namespace {

class FileSource final : public Source {
 public:
  bool open(const char16_t* path) {
    if (!file_.open(plat::WView(path))) return false;
    size_ = file_.size();
    return size_ > 0;
  }

  int64_t size() const override { return size_; }

  int32_t readAt(int64_t position, void* buffer, int32_t count) override {
    if (position < 0 || count <= 0 || buffer == nullptr) return 0;
    std::lock_guard hold(lock_);
    if (file_.seek(position, 0) != position) return 0;
    return static_cast<int32_t>(file_.read(buffer, static_cast<size_t>(count)));
  }

  bool randomAccess() const override { return true; }
  void allowJumps(bool) override {}
  bool jumpRefused() const override { return false; }
  void setPatience(int32_t) override {}
  void stop() override {}
  plat::WString failure() const override { return u""; }

 private:
  std::mutex lock_;
  plat::File file_;
  int64_t size_ = 0;
};

}  // namespace

Source* openFile(const char16_t* path) {
  auto* source = new FileSource;
  if (path == nullptr || !source->open(path)) {
    delete source;
    return nullptr;
  }
  return source;
}

}  // namespace avistream
