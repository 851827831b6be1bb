// The window thread calls "Init" with new equaliser settings while the audio
// thread decodes, with no lock held around the call: each bundled plug-in
// must take it without a race, and the stream goes on to its end.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/codecs/audio_plugin_fixture.h"

namespace {

using lvxtest::AudioPluginTest;

TEST_F(AudioPluginTest, EqualiserChangesFromAnotherThreadWhileDecoding) {
  const std::string src = "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=2' ";
  struct Case {
    const char* name;
    int32_t tag;
    const char* args;
  } cases[] = {{"t.mp3", 85, "-c:a libmp3lame -b:a 128k"},
               {"t.ogg", 26447, "-c:a libvorbis"},
               {"t.ac3", 8192, "-ar 48000 -c:a ac3 -f ac3"},
               {"t.wav", 65534, "-c:a pcm_s24le"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = lvxtest::readFile(media.make(c.name, src + c.args));
    auto e = bind(c.tag);
    std::vector<uint8_t> quiet = lvxtest::driveAudio(e, file).pcm;
    uint8_t bands[11] = {};
    lvxtest::DriveOptions o;
    o.bands = bands;
    std::atomic<bool> done{false};
    std::thread window([&] {
      uint8_t mine[11] = {};
      for (int i = 0; !done.load(); ++i) {
        mine[i % 11] = static_cast<uint8_t>(i % 25 - 12);
        e.Init(i & 1, mine);
        std::this_thread::yield();
      }
    });
    auto r = lvxtest::driveAudio(e, file, o);
    done = true;
    window.join();
    EXPECT_TRUE(r.headerFound);
    EXPECT_FALSE(r.endedByLimit);
    // The stream played to its end: as long as without the changes.
    EXPECT_EQ(r.pcm.size(), quiet.size());
  }
}

}  // namespace
