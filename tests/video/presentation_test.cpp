// Presentation with a fake decoder and fake frame reads: the converter
// choice, the compare flag, the frame lock, the still picture and the
// fast-forward step.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "codecs/binding.h"
#include "platform/gdi.h"
#include "platform/gx.h"
#include "tests/video/reference.h"
#include "video/convert.h"
#include "video/presentation.h"

using namespace video;
using namespace videotest;

namespace {

// ------------------------------------------------------------- fakes

struct InitCall {
  // Lists the integer arguments in the order fakeInit receives them, which is also the order its
  // brace initialiser uses.
  int32_t zero, flags, zero2;
  // Tells a call without a description from one with an all-zero description, because desc stays
  // zeroed in both.
  bool hadDesc;
  PictureDesc desc;
};

// Script and log for the decoder hooks. The hooks are plain functions without a context argument,
// so they reach the running test's instance through the global fake pointer.
struct FakeDecoder {
  std::vector<InitCall> inits;
  std::vector<int32_t> modes;
  std::vector<int32_t> sizes;
  // Pictures handed out in turn (the last one repeats); a null entry means
  // "no picture for this frame".
  std::vector<const Picture*> pictures;
  // Counts the turns taken and keeps growing past the end of pictures; fakeDecode clamps it on
  // use. Set it back to 0 to replay a new list from its start.
  size_t next = 0;
  bool sharedBuffers = false;  // previous planes are the new planes
  // When null, fakeDecode skips the lock probe.
  plat::CRITICAL_SECTION* lockToCheck = nullptr;
  // Starts true and is cleared by the first decode that finds the lock free, so one unlocked call
  // among many still shows at the end of the test.
  bool lockHeldDuringDecode = true;
};
FakeDecoder* fake = nullptr;

// Probes the lock from a helper thread because a try from the owning thread would tell nothing: a
// recursive mutex would grant it and a plain one makes it undefined. The result is true as well
// when the calling thread is the holder, which is the case the tests look for.
bool heldByAnotherThread(plat::CRITICAL_SECTION* section) {
  bool got = false;
  std::thread other([&] {
    got = section->lock->try_lock();
    if (got) section->lock->unlock();
  });
  // The join must come before got is read: it orders the helper's write before the return and
  // keeps the captured references alive while the helper runs.
  other.join();
  return !got;
}

int32_t fakeInit(int32_t zero, int32_t flags, PictureDesc* desc, int32_t zero2) {
  // The description is copied by value, so later changes to the caller's structure do not alter
  // the log. With a null pointer the copy stays zeroed.
  InitCall c{zero, flags, zero2, desc != nullptr, {}};
  if (desc) c.desc = *desc;
  fake->inits.push_back(c);
  return 1;
}

// Logs each call before deciding on its result, so calls that give no picture still appear in
// modes and sizes. A return of 0 leaves the record untouched; 1 means that the planes, strides and
// previous planes have been filled in.
int32_t fakeDecode(const uint8_t*, int32_t size, PictureRecord* record, int32_t mode) {
  fake->modes.push_back(mode);
  fake->sizes.push_back(size);
  if (fake->lockToCheck && !heldByAnotherThread(fake->lockToCheck)) fake->lockHeldDuringDecode = false;
  if (fake->pictures.empty()) return 0;
  // Repeats the last entry: with two pictures, calls one, two and three use indexes 0, 1 and 1.
  // The empty check above has to stay, since size() - 1 would wrap around on an empty list.
  const Picture* p = fake->pictures[std::min(fake->next, fake->pictures.size() - 1)];
  // Advances before the null test, so a null entry uses up a turn. With {nullptr, nullptr, &pic}
  // the third call is the first to return a picture.
  ++fake->next;
  if (!p) return 0;
  record->word[kLuma] = reinterpret_cast<uintptr_t>(p->y.data());
  record->word[kCr] = reinterpret_cast<uintptr_t>(p->cr.data());
  record->word[kCb] = reinterpret_cast<uintptr_t>(p->cb.data());
  record->word[kLumaStride] = static_cast<uintptr_t>(p->y.stride);
  // One stride serves both chroma planes, so cb must be laid out with the same stride as cr.
  record->word[kChromaStride] = static_cast<uintptr_t>(p->cr.stride);
  // With shared buffers the previous pointers equal the new ones. Comparing such planes would find
  // no change whatever the frame holds, and CompareFlagRules expects presentFrame to notice this.
  const Plane& py = fake->sharedBuffers ? p->y : p->prevY;
  const Plane& pcr = fake->sharedBuffers ? p->cr : p->prevCr;
  const Plane& pcb = fake->sharedBuffers ? p->cb : p->prevCb;
  record->word[kPrevLuma] = reinterpret_cast<uintptr_t>(py.data());
  record->word[kPrevCr] = reinterpret_cast<uintptr_t>(pcr.data());
  record->word[kPrevCb] = reinterpret_cast<uintptr_t>(pcb.data());
  return 1;
}

// A converter that records what it was given.
struct ConverterCall {
  // recordingConverter fills this struct by position. The six plane pointers have the same type,
  // so a changed order here would still compile and put planes under the wrong names.
  const uint8_t *luma, *cr, *cb, *prevLuma, *prevCr, *prevCb;
  int32_t lumaStride, chromaStride, width, height, rowGap, dither, brightness, compare;
  uint16_t* destination;
  // Stays true when no lock was given to check, so it means something only in a test that sets
  // converterLockToCheck.
  bool lockHeld;
};
std::vector<ConverterCall> converterCalls;
plat::CRITICAL_SECTION* converterLockToCheck = nullptr;
// Stores the pointers without reading the planes or writing the destination. That is why tests
// using it can pass a screen of a few pixels for a much larger picture.
void recordingConverter(LVX_CONVERT_ARGS) {
  ConverterCall c{luma,       cr,           cb,    prevLuma, prevCr, prevCb,     lumaStride,
                  chromaStride, width,      height, rowGap,  dither, brightness, compare,
                  destination, true};
  if (converterLockToCheck) c.lockHeld = heldByAnotherThread(converterLockToCheck);
  converterCalls.push_back(c);
}

// Frame reads: a queue of lengths; readNextFrame hands out a frame for each
// positive length.
struct FakeReader {
  // A positive entry is a frame of that length, while 0 or a negative entry gives no frame. Once
  // the list is used up, each read returns -1.
  std::vector<int32_t> lengths;
  size_t next = 0;
  // Holds the argument of every read in call order, whichever of the two read functions was used
  // and even when the list had run out.
  std::vector<int32_t> modes;
  int repaints = 0;
  int16_t originRow = 0, originColumn = 0;
};
FakeReader* reader = nullptr;
uint8_t frameBytes[64];

// Both read functions draw from this one queue, so a test sees their calls in a single sequence.
// At the end next does not advance, which lets a test compare it with the list size.
int32_t takeLength(int32_t mode) {
  reader->modes.push_back(mode);
  if (reader->next >= reader->lengths.size()) return -1;
  return reader->lengths[reader->next++];
}
// Turns zero and negative lengths into a null frame of size 0, so the end of the list and an empty
// frame look the same to the caller.
const uint8_t* fakeReadNext(int32_t mode, int32_t* size, int32_t* key) {
  int32_t n = takeLength(mode);
  *key = 0;
  *size = n > 0 ? n : 0;
  return n > 0 ? frameBytes : nullptr;
}
// Passes the raw length on, including negative and oversized values, which leaves any limiting to
// the code under test.
int32_t fakeReadVideo(int32_t mayDrop) { return takeLength(mayDrop); }
int16_t fakeOriginRow() { return reader->originRow; }
int16_t fakeOriginColumn() { return reader->originColumn; }
void fakeRepaint() { ++reader->repaints; }

// Base fixture that wires the fakes into the global decoder table, the presentation link and the
// global presentation state. These globals outlive a single test, so SetUp resets what the tests
// depend on and TearDown removes the pointers into the fixture.
class Presentation : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &decoder;
    reader = &frames;
    converterCalls.clear();
    converterLockToCheck = nullptr;
    codecs::decoders.decodeInit = fakeInit;
    codecs::decoders.decodeFrame = fakeDecode;
    plat::InitializeCriticalSection(&lock);
    PresentationLink l;
    l.settings = &settings;
    l.frameLock = &lock;
    l.counters = &counters;
    l.readNextFrame = fakeReadNext;
    l.readVideoFrame = fakeReadVideo;
    l.compressedFrameBuffer = frameBytes;
    l.originRow = fakeOriginRow;
    l.originColumn = fakeOriginColumn;
    l.repaintPicture = fakeRepaint;
    // The fixture keeps its own copy so that a test can change one field and hand the whole link
    // over again with relink().
    link = l;
    setPresentationLink(link);
    presentation.previousFrameValid = 0;
    presentation.currentConverter = nullptr;
    presentation.pictureDesc = {};
    presentation.stillPicture = nullptr;
    setPicture(176, 144);
  }
  // Detaches the globals before the fixture's members are destroyed: the picture buffer, counters,
  // settings and lock all live in this object. The lock is deleted after the link pointing to it
  // has been replaced.
  void TearDown() override {
    discardStillPicture();
    presentation.pictureBuffer = nullptr;
    codecs::decoders.decodeInit = nullptr;
    codecs::decoders.decodeFrame = nullptr;
    setPresentationLink(PresentationLink{});
    plat::DeleteCriticalSection(&lock);
    fake = nullptr;
    reader = nullptr;
  }
  // The pointer is set after assign() because assigning a larger size may move the vector's
  // storage. Resizing pictureBuffer directly would leave presentation.pictureBuffer dangling.
  void setPicture(int32_t w, int32_t h) {
    presentation.pictureWidth = w;
    presentation.pictureHeight = h;
    pictureBuffer.assign(static_cast<size_t>(w) * h, 0);
    presentation.pictureBuffer = pictureBuffer.data();
  }
  // Call it after editing link, for example when the converter table switches oem740Or750 between
  // rows.
  void relink() { setPresentationLink(link); }

  Settings settings{};
  plat::CRITICAL_SECTION lock;
  PlaybackCounters counters;
  PresentationLink link;
  FakeDecoder decoder;
  FakeReader frames;
  std::vector<uint16_t> pictureBuffer;
};

// ---------------------------------------------------- converter choice

TEST_F(Presentation, ChooseConverterFollowsTheKindTable) {
  struct Case {
    uint8_t rotate, zoom;
    int32_t form;
    bool oem;
    int32_t kind;
    Converter converter;
  };
  // Form 2 drops the zoom: zoom alone falls from kind 8 to 5, and zoom with rotation from 9 to 7.
  // The oem flag replaces only the converter of kind 7 with the strips version; the kind stays 7,
  // and the other kinds keep their converters.
  const Case cases[] = {
      {0, 0, 0, false, 5, ConvertPlain},          {0, 0, -1, false, 5, ConvertPlain},
      {0, 0, 2, false, 5, ConvertPlain},          {0, 1, 0, false, 8, ConvertZoomed},
      {0, 1, -1, false, 8, ConvertZoomed},        {0, 1, 2, false, 5, ConvertPlain},
      {1, 0, 0, false, 7, ConvertRotated},        {1, 0, -1, false, 7, ConvertRotated},
      {1, 0, 2, false, 7, ConvertRotated},        {1, 1, 0, false, 9, ConvertZoomedRotated},
      {1, 1, -1, false, 9, ConvertZoomedRotated}, {1, 1, 2, false, 7, ConvertRotated},
      {1, 0, -1, true, 7, ConvertRotatedStrips},  {1, 0, 0, true, 7, ConvertRotatedStrips},
      {1, 1, 2, true, 7, ConvertRotatedStrips},   {1, 1, -1, true, 9, ConvertZoomedRotated},
      {0, 0, -1, true, 5, ConvertPlain},          {0, 1, 0, true, 8, ConvertZoomed},
  };
  // Runs the whole table with both filtering values to show that filtering changes neither kind
  // nor converter and merely reaches the decoder's description.
  for (uint8_t filtering : {0, 1}) {
    for (const Case& c : cases) {
      settings.rotate = c.rotate;
      settings.zoom = c.zoom;
      settings.filtering = filtering;
      link.oem740Or750 = c.oem;
      relink();
      decoder.inits.clear();
      // Set to 1 first, so that the 0 expected below proves chooseConverter cleared it.
      presentation.previousFrameValid = 1;
      chooseConverter(c.form);
      const std::string what = "rotate " + std::to_string(c.rotate) + " zoom " +
                               std::to_string(c.zoom) + " form " + std::to_string(c.form) +
                               (c.oem ? " oem" : "");
      EXPECT_EQ(presentation.currentConverter.load(), c.converter) << what;
      EXPECT_EQ(presentation.pictureDesc.kind, c.kind) << what;
      EXPECT_EQ(presentation.previousFrameValid.load(), 0) << what;
      if (c.form == 0) {
        ASSERT_EQ(decoder.inits.size(), 1u) << what;
        const InitCall& init = decoder.inits[0];
        EXPECT_EQ(init.zero, 0);
        EXPECT_EQ(init.flags, 0x8000);
        EXPECT_EQ(init.zero2, 0);
        ASSERT_TRUE(init.hadDesc);
        EXPECT_EQ(init.desc.width, 176);
        EXPECT_EQ(init.desc.height, 144);
        EXPECT_EQ(init.desc.zero, 0);
        EXPECT_EQ(init.desc.kind, c.kind);
        EXPECT_EQ(init.desc.filtering, filtering);
      } else {
        EXPECT_TRUE(decoder.inits.empty()) << what << ": only the start configures the decoder";
      }
    }
  }
}

// Closing goes through the same decodeInit hook as configuring and is told apart by its flags and
// the null description.
TEST_F(Presentation, EndVideoDecoderClosesTheDecoder) {
  endVideoDecoder();
  ASSERT_EQ(decoder.inits.size(), 1u);
  EXPECT_EQ(decoder.inits[0].flags, 0x10000);
  EXPECT_FALSE(decoder.inits[0].hadDesc);
}

// ------------------------------------------------------- presentFrame

TEST_F(Presentation, PresentFramePassesTheRecordInOrder) {
  std::mt19937 rng(1);
  // The last two arguments widen the rows to 176 + 8 = 184 luma and 88 + 4 = 92 chroma samples, so
  // a mix-up of stride and width would show.
  Picture pic = randomPicture(176, 144, rng, 8, 4);
  decoder.pictures = {&pic};
  presentation.currentConverter = recordingConverter;
  settings.filtering = 1;
  settings.brightness = -12;
  uint16_t screen[16];
  // The two calls differ in mode, size and row gap, and each is expected to return its own mode.
  EXPECT_EQ(presentFrame(frameBytes, 10, screen, 2, -1, 0), 2);
  EXPECT_EQ(presentFrame(frameBytes, 11, screen, 1, 10, 0), 1);
  ASSERT_EQ(converterCalls.size(), 2u);
  const ConverterCall& c = converterCalls[0];
  EXPECT_EQ(c.luma, pic.y.data());
  EXPECT_EQ(c.lumaStride, 184);
  EXPECT_EQ(c.cr, pic.cr.data());
  EXPECT_EQ(c.cb, pic.cb.data());
  EXPECT_EQ(c.chromaStride, 92);
  EXPECT_EQ(c.destination, screen);
  EXPECT_EQ(c.width, 176);
  EXPECT_EQ(c.height, 144);
  EXPECT_EQ(c.rowGap, 0) << "-1 is taken as 0";
  EXPECT_EQ(converterCalls[1].rowGap, 10);
  EXPECT_EQ(c.dither, 1);
  EXPECT_EQ(c.brightness, -12);
  EXPECT_EQ(c.prevLuma, pic.prevY.data());
  EXPECT_EQ(c.prevCr, pic.prevCr.data());
  EXPECT_EQ(c.prevCb, pic.prevCb.data());
  EXPECT_EQ(decoder.modes, (std::vector<int32_t>{2, 1})) << "the mode goes to the decoder unchanged";
  EXPECT_EQ(decoder.sizes, (std::vector<int32_t>{10, 11}));
}

// The steps form one sequence: each depends on the previousFrameValid value left by the step
// before it, so reordering or inserting a step changes what the later ones should expect.
TEST_F(Presentation, CompareFlagRules) {
  std::mt19937 rng(2);
  Picture pic = randomPicture(32, 16, rng);
  decoder.pictures = {&pic};
  presentation.currentConverter = recordingConverter;
  uint16_t screen[4];
  struct Step {
    int32_t mode, forceFull;
    bool shared;
    int32_t result;
    bool converted;
    int32_t compare;
    const char* why;
  };
  const Step steps[] = {
      {2, 0, false, 2, true, 0, "nothing valid on the screen yet"},
      {2, 0, false, 2, true, 1, "the screen holds the previous picture"},
      {1, 1, false, 1, true, 0, "a key frame converts in full"},
      {2, 0, false, 2, true, 1, "valid again after the key frame"},
      {2, 0, true, 2, true, 0, "shared buffers are never compared"},
      {2, 0, true, 2, true, 0, "shared buffers twice in a row"},
      {0, 0, false, 0, false, 0, "decode only"},
      {2, 0, false, 2, true, 0, "the decode-only call cleared the flag"},
  };
  for (const Step& s : steps) {
    decoder.sharedBuffers = s.shared;
    converterCalls.clear();
    EXPECT_EQ(presentFrame(frameBytes, 5, screen, s.mode, -1, s.forceFull), s.result) << s.why;
    ASSERT_EQ(converterCalls.size(), s.converted ? 1u : 0u) << s.why;
    if (s.converted) {
      EXPECT_EQ(converterCalls[0].compare, s.compare) << s.why;
    }
    // A converted frame leaves the flag at 1 even when it was not compared itself, as after the
    // key frame; the decode-only step leaves it at 0.
    EXPECT_EQ(presentation.previousFrameValid.load(), s.result != 0 ? 1 : 0) << s.why;
  }
}

TEST_F(Presentation, NoPictureDropsTheFrameAndClearsTheFlag) {
  decoder.pictures = {nullptr};
  presentation.currentConverter = recordingConverter;
  uint16_t screen[4];
  // Mode 0 asks for decoding alone, so a missing picture is not counted as a dropped frame there,
  // while modes 2 and 1 each count one.
  for (int32_t mode : {2, 1, 0}) {
    presentation.previousFrameValid = 1;
    counters.droppedFrames = 0;
    EXPECT_EQ(presentFrame(frameBytes, 5, screen, mode, 0, 0), 0);
    EXPECT_EQ(presentation.previousFrameValid.load(), 0);
    EXPECT_EQ(counters.droppedFrames.load(), mode != 0 ? 1 : 0) << "mode " << mode;
  }
  EXPECT_TRUE(converterCalls.empty());
}

TEST_F(Presentation, NoConverterOrNoDestinationDrawsNothing) {
  std::mt19937 rng(3);
  Picture pic = randomPicture(32, 16, rng);
  decoder.pictures = {&pic};
  uint16_t screen[4];
  // SetUp leaves currentConverter null, so this call has a picture and a destination but nothing
  // to convert with.
  EXPECT_EQ(presentFrame(frameBytes, 5, screen, 2, 0, 0), 0) << "nothing chosen yet";
  presentation.currentConverter = recordingConverter;
  EXPECT_EQ(presentFrame(frameBytes, 5, nullptr, 2, 0, 0), 0);
  EXPECT_TRUE(converterCalls.empty());
  EXPECT_EQ(decoder.modes.size(), 2u) << "the frames are still decoded";
}

// Probes the lock from inside both hooks, covering the decode and the conversion separately, and
// once more after the return to catch a lock left held.
TEST_F(Presentation, DecodeAndConvertHoldTheFrameLock) {
  std::mt19937 rng(4);
  Picture pic = randomPicture(32, 16, rng);
  decoder.pictures = {&pic};
  decoder.lockToCheck = &lock;
  converterLockToCheck = &lock;
  presentation.currentConverter = recordingConverter;
  uint16_t screen[4];
  presentFrame(frameBytes, 5, screen, 2, 0, 0);
  EXPECT_TRUE(decoder.lockHeldDuringDecode);
  ASSERT_EQ(converterCalls.size(), 1u);
  EXPECT_TRUE(converterCalls[0].lockHeld);
  EXPECT_FALSE(heldByAnotherThread(&lock)) << "released afterwards";
}

TEST_F(Presentation, UnchangedSecondFrameWritesNothing) {
  std::mt19937 rng(5);
  Picture first = randomPicture(176, 144, rng);
  // The same samples in other buffers, the previous picture being the first.
  Picture second = first;
  // Making the second picture's previous planes equal to its own samples leaves the compare
  // nothing to find changed.
  second.prevY = first.y;
  second.prevCr = first.cr;
  second.prevCb = first.cb;
  decoder.pictures = {&first, &second};
  chooseConverter(-1);
  std::vector<uint16_t> screen(176 * 144, 0x0001);
  // The full conversion is forced here. It also sets the valid flag that lets the second call
  // compare.
  EXPECT_EQ(presentFrame(frameBytes, 5, screen.data(), 2, 0, 1), 2);
  std::vector<uint16_t> expected(176 * 144, 0x0001);
  ConvertPlainDirect_C(first.y.data(), 176, first.cr.data(), first.cb.data(), 88, expected.data(),
                       176, 144, 0, 0, 0, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(screen, expected);
  // Wipes the first result with the marker value, so any pixel written by the second call would
  // stand out.
  std::fill(screen.begin(), screen.end(), 0x0001);
  EXPECT_EQ(presentFrame(frameBytes, 5, screen.data(), 2, 0, 0), 2);
  for (uint16_t p : screen) ASSERT_EQ(p, 0x0001);
}

// ------------------------------------------------------ still picture

TEST_F(Presentation, StillPictureOfARotatedVideoIsUprightSizedAndNeverZoomed) {
  settings.rotate = 1;
  settings.zoom = 1;
  relink();
  // Turned by a quarter, 220 x 176 becomes 176 x 220, the bitmap size expected below.
  setPicture(220, 176);
  std::mt19937 rng(6);
  Picture pic = randomPicture(220, 176, rng);
  decoder.pictures = {nullptr, nullptr, &pic};  // the decoder needs three frames
  // One length more than needed: three reads move nextFrame from 40 to 43, and the fourth stays
  // unread because the loop stops at the first picture.
  frames.lengths = {100, 100, 100, 100};
  counters.clockFrames = 500;
  counters.nextFrame = 40;
  // Picks ConvertZoomedRotated as the playback converter that must be restored later. The decoder
  // log is then cleared, so that any entry found at the end would come from showStillPicture.
  chooseConverter(0);
  decoder.inits.clear();
  presentation.previousFrameValid = 1;

  showStillPicture();

  EXPECT_EQ(counters.nextFrame.load(), 43);
  EXPECT_EQ(frames.modes, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(decoder.modes, (std::vector<int32_t>{2, 2, 2}));
  ASSERT_NE(presentation.stillPicture, nullptr);
  plat::BITMAP bm{};
  ASSERT_NE(plat::GetObject(presentation.stillPicture, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 176);
  EXPECT_EQ(bm.bmHeight, 220);
  EXPECT_EQ(bm.bmBitsPixel, 16);
  // Converted by the rotated kind, not the zoomed one, with rows as long as
  // the bitmap's.
  std::vector<uint16_t> rotated(176 * 220, 0);
  ConvertRotatedDirect_C(pic.y.data(), 220, pic.cr.data(), pic.cb.data(), 110, rotated.data(), 220,
                         176, 0, 0, 0, nullptr, nullptr, nullptr, 0);
  // The byte count is twice the pixel count, as each pixel has 16 bits.
  EXPECT_EQ(std::memcmp(pictureBuffer.data(), rotated.data(), rotated.size() * 2), 0);
  // Back to the playback converter, without touching the decoder.
  EXPECT_EQ(presentation.currentConverter.load(), ConvertZoomedRotated);
  EXPECT_EQ(presentation.previousFrameValid.load(), 0);
  EXPECT_TRUE(decoder.inits.empty());
  EXPECT_EQ(frames.repaints, 1);
}

TEST_F(Presentation, StillPictureSizesFollowTheScreenLimits) {
  struct Case {
    int32_t width, height;
    uint8_t rotate;
    int32_t bw, bh;
  };
  // Each side is capped at 176 x 220 after rotation: 320 x 240 turned is 240 x 320 and becomes 176
  // x 220, while 160 x 120 turned is 120 x 160 and fits as it is.
  const Case cases[] = {{320, 240, 0, 176, 220}, {160, 120, 0, 160, 120}, {160, 120, 1, 120, 160},
                        {320, 240, 1, 176, 220}, {175, 143, 0, 175, 143}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    settings.rotate = c.rotate;
    relink();
    setPicture(c.width, c.height);
    Picture pic = randomPicture(c.width, c.height, rng);
    decoder.pictures = {&pic};
    // The picture list, the reader position and the single length are all renewed for each case;
    // otherwise the second case would find the reader at its end and get no bitmap.
    decoder.next = 0;
    frames.lengths = {10};
    frames.next = 0;
    counters.clockFrames = 1;
    showStillPicture();
    ASSERT_NE(presentation.stillPicture, nullptr);
    plat::BITMAP bm{};
    plat::GetObject(presentation.stillPicture, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, c.bw) << c.width << "x" << c.height;
    EXPECT_EQ(bm.bmHeight, c.bh) << c.width << "x" << c.height;
  }
}

TEST_F(Presentation, StillPictureEndsWhenNoFrameComes) {
  counters.clockFrames = 10;
  counters.nextFrame = 7;
  // An old still picture is replaced by none.
  presentation.stillPicture = plat::CreateBitmap(4, 4, 1, 16, nullptr);
  frames.lengths = {};
  showStillPicture();
  EXPECT_EQ(presentation.stillPicture, nullptr);
  EXPECT_EQ(counters.nextFrame.load(), 7);
  EXPECT_EQ(frames.repaints, 1);

  // A decoder that never gives a picture ends the loop too.
  frames.lengths.assign(100000, 10);
  frames.next = 0;
  decoder.pictures = {nullptr};
  showStillPicture();
  EXPECT_EQ(presentation.stillPicture, nullptr);
  EXPECT_GT(counters.nextFrame.load(), 7);
  EXPECT_LT(frames.next, frames.lengths.size());
}

// With clockFrames at 0 the function must return before any effect: no read, no repaint and no
// converter chosen.
TEST_F(Presentation, StillPictureNeedsAClock) {
  counters.clockFrames = 0;
  frames.lengths = {10};
  showStillPicture();
  EXPECT_TRUE(frames.modes.empty());
  EXPECT_EQ(frames.repaints, 0);
  EXPECT_EQ(presentation.currentConverter.load(), nullptr);
}

// ------------------------------------------------------- fast forward

class FastForward : public Presentation {
 protected:
  // The base fixture comes first, then the display is opened, because clearScreen needs a display
  // to draw on. TearDown undoes this in reverse order.
  void SetUp() override {
    Presentation::SetUp();
    plat::GXOpenDisplay(nullptr, 0);
    clearScreen();
  }
  void TearDown() override {
    plat::GXCloseDisplay();
    Presentation::TearDown();
  }
  // Fills all 176 x 220 pixels with the marker 0x0001 that tests look for to see what was left
  // undrawn. It returns void because ASSERT_NE can be used only in a function without a result.
  void clearScreen() {
    auto* s = static_cast<uint16_t*>(plat::GXBeginDraw());
    ASSERT_NE(s, nullptr);
    std::fill(s, s + 176 * 220, 0x0001);
    plat::GXEndDraw();
  }
  // Copies the pixels before GXEndDraw, so that tests compare a snapshot and do not hold the
  // display pointer after the drawing has ended.
  std::vector<uint16_t> screenCopy() {
    auto* s = static_cast<uint16_t*>(plat::GXBeginDraw());
    std::vector<uint16_t> copy(s, s + 176 * 220);
    plat::GXEndDraw();
    return copy;
  }
};

TEST_F(Presentation, PictureTargetKeepsThePictureInsideTheFrameBuffer) {
  // A 176 x 144 plain picture fits from rows 0..76; a zoomed 88 x 110 one
  // fills the screen from (0, 0) only.
  setPicture(176, 144);
  chooseConverter(-1);
  uint16_t screen[176 * 220];
  EXPECT_EQ(pictureTarget(screen, 0, 0, 0), screen);
  // The offset is the row times the 176-pixel screen width. Row 76 is the last that fits, as 76 +
  // 144 = 220.
  EXPECT_EQ(pictureTarget(screen, 76, 0, 0), screen + 76 * 176);
  EXPECT_EQ(pictureTarget(screen, 77, 0, 0), nullptr);
  // One column to the right, the 176-pixel picture would end at 177, past the screen's edge.
  EXPECT_EQ(pictureTarget(screen, 76, 1, 0), nullptr);
  EXPECT_EQ(pictureTarget(screen, -1, 0, 0), nullptr);
  EXPECT_EQ(pictureTarget(screen, 0, -1, 0), nullptr);
  EXPECT_EQ(pictureTarget(nullptr, 0, 0, 0), nullptr);
  settings.zoom = 1;
  relink();
  setPicture(88, 110);
  chooseConverter(-1);
  EXPECT_EQ(pictureTarget(screen, 0, 0, 88), screen);
  EXPECT_EQ(pictureTarget(screen, 1, 0, 88), nullptr);
}

TEST_F(FastForward, DecodesTwoFramesAndShowsTheThird) {
  std::mt19937 rng(8);
  Picture pic = randomPicture(176, 144, rng);
  decoder.pictures = {&pic};
  chooseConverter(-1);
  // The empty second entry is still decoded, with size 0, and still counts: three reads take
  // nextFrame from 100 to 103.
  frames.lengths = {300, 0, 500};  // the second read dropped a frame
  frames.originRow = 20;
  counters.clockFrames = 1000;
  counters.nextFrame = 100;
  // Starts at a nonzero value so that the reset to 0 is visible.
  counters.dueFrame = 77;
  counters.presentMode = 2;
  uint16_t unused[4] = {9, 9, 9, 9};
  fastForwardStep(unused, 0);
  EXPECT_EQ(frames.modes, (std::vector<int32_t>{1, 1, 0})) << "may-drop flags of the three reads";
  EXPECT_EQ(decoder.modes, (std::vector<int32_t>{0, 0, 2}));
  EXPECT_EQ(decoder.sizes, (std::vector<int32_t>{300, 0, 500}));
  EXPECT_EQ(counters.nextFrame.load(), 103);
  EXPECT_EQ(counters.dueFrame.load(), 0);
  EXPECT_EQ(unused[0], 9) << "the given destination is not drawn";
  // The third frame lands at the layout's origin, row 20.
  std::vector<uint16_t> expected(176 * 220, 0x0001);
  // The rest of expected keeps the marker, so the comparison also proves that nothing outside rows
  // 20 to 163 was written.
  ConvertPlainDirect_C(pic.y.data(), 176, pic.cr.data(), pic.cb.data(), 88,
                       expected.data() + 20 * 176, 176, 144, 0, 0, 0, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(screenCopy(), expected);
}

TEST_F(FastForward, LengthsAreLimitedAndTheEndCountsAsEmpty) {
  std::mt19937 rng(9);
  Picture pic = randomPicture(32, 16, rng);
  decoder.pictures = {&pic};
  chooseConverter(-1);
  // The end marker -1 becomes 0, the oversized length is cut to the buffer size, and 12 passes
  // unchanged.
  frames.lengths = {-1, INT32_MAX, 12};
  counters.clockFrames = 1;
  fastForwardStep(nullptr, 144);
  EXPECT_EQ(decoder.sizes, (std::vector<int32_t>{0, kCompressedFrameBufferSize, 12}));
}

TEST_F(FastForward, AnOriginOutsideTheScreenDrawsNothing) {
  std::mt19937 rng(10);
  Picture pic = randomPicture(176, 144, rng);
  decoder.pictures = {&pic};
  chooseConverter(-1);
  counters.clockFrames = 1;
  counters.presentMode = 2;
  // The first two origins are negative; the others run off the bottom, since 100 + 144 = 244 and
  // 77 + 144 = 221 both exceed 220 rows.
  for (auto [row, column] : {std::pair<int16_t, int16_t>{-1, 0}, {0, -3}, {100, 0}, {77, 0}}) {
    frames.lengths = {5, 5, 5};
    frames.next = 0;
    frames.originRow = row;
    frames.originColumn = column;
    fastForwardStep(nullptr, 0);
    for (uint16_t p : screenCopy()) ASSERT_EQ(p, 0x0001) << row << "," << column;
  }
  // Four origins with three frames each give 12: frames are counted even when nothing is drawn.
  EXPECT_EQ(counters.nextFrame.load(), 12);
}

TEST_F(FastForward, TheFitTestKnowsTheZoomedSize) {
  // A zoomed 88 x 110 picture fills the screen: drawn from the origin (0, 0)
  // with the layout's 88 + 88 pitch, refused one row lower.
  settings.zoom = 1;
  relink();
  setPicture(88, 110);
  std::mt19937 rng(11);
  Picture pic = randomPicture(88, 110, rng);
  decoder.pictures = {&pic};
  chooseConverter(-1);
  counters.clockFrames = 1;
  counters.presentMode = 2;
  // The refused origin is tried first, while the screen still holds only the marker, so the check
  // for no drawing needs no second clearing.
  frames.originRow = 1;
  frames.lengths = {5, 5, 5};
  fastForwardStep(nullptr, 88);
  for (uint16_t p : screenCopy()) ASSERT_EQ(p, 0x0001);
  frames.originRow = 0;
  frames.lengths = {5, 5, 5};
  frames.next = 0;
  fastForwardStep(nullptr, 88);
  // Counts the pixels that still hold the marker. Up to 99 of the 38720 are tolerated, so the
  // check does not depend on every converted value differing from 0x0001.
  int untouched = 0;
  for (uint16_t p : screenCopy()) untouched += p == 0x0001;
  EXPECT_LT(untouched, 100) << "the whole screen is drawn";
}

// A clock of 0 must stop the step before its first read, leaving nextFrame where it was.
TEST_F(FastForward, NeedsAClock) {
  counters.clockFrames = 0;
  counters.nextFrame = 5;
  fastForwardStep(nullptr, 0);
  EXPECT_TRUE(frames.modes.empty());
  EXPECT_EQ(counters.nextFrame.load(), 5);
}

}  // namespace
