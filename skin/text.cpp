// The title line, the playing time and the duration text.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "engine/state.h"
#include "media/reader_api.h"
#include "platform/controls.h"
#include "platform/text.h"
#include "skin/controls.h"
#include "skin/internal.h"
#include "skin/text.h"

namespace skin {

TitleState title;

std::u16string durationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;  // a reader's negative length shows as nothing played
  int64_t h = seconds / 3600;
  int64_t m = (seconds - 3600 * h) / 60;
  int64_t s = seconds - 3600 * h - 60 * m;
  char16_t text[32];
  if (h != 0)
    plat::wformat(text, 32, u"%d:%02d:%02d", static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
  else
    plat::wformat(text, 32, u"%02d:%02d", static_cast<int>(m), static_cast<int>(s));
  return text;
}

namespace {

// A frame count over a frame rate, truncated; 0 for a rate that gives no
// finite number of seconds.
int64_t framesToSeconds(int32_t frames, double framesPerSecond) {
  // A rate of 0 gives infinity or NaN here, not a trap. The 9.0e15 bound keeps the cast within 64
  // bits. For example, 250 frames at 29.97 are 8.34 seconds, returned as 8.
  double seconds = frames / framesPerSecond;
  if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) return 0;
  return static_cast<int64_t>(seconds);
}

// Widening first lets even the lowest 32-bit value be negated. 128000 gives 16000, but a bitrate
// below 8 in magnitude gives 0, so callers test the result before dividing.
int64_t bytesPerSecond(int32_t decoderBitrate) { return std::llabs(int64_t{decoderBitrate}) / 8; }

}  // namespace

// A frame count takes precedence, and the byte estimate serves only items without one. 4,800,000
// audio bytes at 128000 bits per second give 4,800,000 / 16000 = 300 seconds.
int64_t runningTime(const MediaInfo* info, int32_t decoderBitrate) {
  if (!info) return 0;
  if (info->frameCount != 0) return framesToSeconds(info->frameCount, info->framesPerSecond);
  if (info->audioBytes != 0 && decoderBitrate != 0) {
    int64_t rate = bytesPerSecond(decoderBitrate);
    return rate == 0 ? 0 : info->audioBytes / rate;
  }
  return 0;
}

// Chooses its source in the same order as runningTime, so position and length are measured alike.
// positionPercent matters only in the byte branch: 25 percent of 4,800,000 bytes is 1,200,000,
// which at 16000 per second is 75 seconds.
int64_t playingPosition(const MediaInfo* info, int32_t decoderBitrate, double positionPercent) {
  if (!info) return 0;
  if (info->frameCount != 0) {
    // The reader moves the frame on the playback thread, as an atomic.
    int32_t frame = std::atomic_ref<int32_t>(const_cast<int32_t&>(info->currentFrame)).load(std::memory_order_relaxed);
    return framesToSeconds(frame, info->framesPerSecond);
  }
  if (info->audioBytes != 0 && decoderBitrate != 0) {
    int64_t rate = bytesPerSecond(decoderBitrate);
    double bytes = info->audioBytes * positionPercent * 0.01;
    if (rate == 0 || !std::isfinite(bytes) || std::fabs(bytes) > 9.0e15) return 0;
    return static_cast<int64_t>(bytes) / rate;
  }
  return 0;
}

// The caller owns the returned font and must delete it. Points become pixels as dpi * points / 72,
// computed in 64 bits so that a huge size cannot overflow before the clamp: 12 points at 96 dpi
// give 16, and the default 9 give 12.
plat::HFONT CreateElementFont(const SkinElement& e, plat::HDC dc) {
  plat::LOGFONT font{};
  font.lfWeight = plat::FW_NORMAL;
  int64_t dpi = plat::GetDeviceCaps(dc, plat::LOGPIXELSY);
  if (e.PointSize != 0) {
    // A skin's point size can be any 32-bit number: the height stays a
    // 32-bit value whose negation is one too.
    font.lfHeight = static_cast<int32_t>(std::clamp<int64_t>(dpi * e.PointSize / 72, -INT32_MAX, INT32_MAX));
    plat::wcopy(font.lfFaceName, plat::wview(e.Font));
  } else {
    font.lfHeight = static_cast<int32_t>(dpi * 9 / 72);
    plat::wcopy(font.lfFaceName, u"Tahoma");
  }
  return plat::CreateFontIndirect(&font);
}

namespace {

// The element's font and colours selected into a context for one drawing.
class TextLook {
 public:
  TextLook(const SkinElement& e, plat::HDC dc) : dc_(dc), font_(CreateElementFont(e, dc)) {
    previous_ = plat::SelectObject(dc, font_);
    if (detail::textColourGiven(e)) plat::SetTextColor(dc, detail::textColour(e));
    if (detail::backColourGiven(e)) {
      plat::SetBkMode(dc, plat::OPAQUE);
      plat::SetBkColor(dc, detail::backColour(e));
    } else {
      // The mode is set in both branches because the destructor restores only the font, so an
      // earlier look's opaque mode could otherwise carry over.
      plat::SetBkMode(dc, plat::TRANSPARENT);
    }
  }
  ~TextLook() {
    // The old font goes back first, since a font should not be deleted while a context still has
    // it selected.
    if (previous_) plat::SelectObject(dc_, previous_);
    if (font_) plat::DeleteObject(font_);
  }
  TextLook(const TextLook&) = delete;
  TextLook& operator=(const TextLook&) = delete;

 private:
  plat::HDC dc_;
  plat::HFONT font_;
  plat::HGDIOBJ previous_ = nullptr;
};

// Wrapping arithmetic: scrollPos keeps moving for the whole run.
int32_t wrapAdd(int32_t a, int64_t b) {
  // Unsigned addition wraps modulo 2^32, where signed overflow would be undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The last non-empty component of a path; a stream address splits at
// backslashes only, so it stays whole.
std::u16string_view lastComponent(std::u16string_view path) {
  bool stream = path.substr(0, 7) == u"http://";
  const char16_t* separators = stream ? u"\\" : u"\\/";
  // Trailing separators go first, so "\Music\a.mp3\" yields "a.mp3" and not an empty name. A path
  // made only of separators ends up empty. The result is a view into the caller's text.
  while (!path.empty() && std::u16string_view(separators).find(path.back()) != std::u16string_view::npos)
    path.remove_suffix(1);
  size_t at = path.find_last_of(separators);
  return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

template <size_t N>
std::u16string tagText(const char16_t (&tag)[N]) { return std::u16string(plat::wview(tag)); }

}  // namespace

void UpdateTitle() {
  const engine::AudioState& a = engine::audio;
  std::u16string tagTitle = tagText(a.tagTitle), tagArtist = tagText(a.tagArtist);
  std::u16string base;
  // An artist without a title is ignored and the file name is used instead. With both tags the
  // line reads "artist - title".
  if (tagTitle.empty()) base = lastComponent(plat::wview(engine::session.currentPath));
  else if (!tagArtist.empty()) base = tagArtist + u" - " + tagTitle;
  else base = tagTitle;
  if (base.empty()) base = u"(No File)";
  MediaInfo* info = engine::playback.mediaInfo.load(std::memory_order_acquire);
  int32_t bitrate = a.decoderBitrate.load(std::memory_order_acquire);
  if (info) base += u" (" + durationText(runningTime(info, bitrate)) + u")";
  std::u16string line = u" " + base + u" ";
  plat::wcopy(title.titleText, detail::cutUnits(line, kLineChars - 1));
  {
    detail::WindowDC dc;
    DrawTitle(dc.get());
  }
  // The title is already drawn by now. Without an open item or a known bitrate, the list keeps the
  // rows it had.
  if (!info || bitrate == 0) return;
  plat::SendMessage(lists.MediaInfoList, plat::LVM_DELETEALLITEMS, 0, 0);
  char16_t number[32];
  std::u16string lines[7] = {u"TITLE=" + tagTitle, u"ARTIST=" + tagArtist,
                             u"ALBUM=" + tagText(a.tagAlbum),
                             u"RUNNING TIME=" + durationText(runningTime(info, bitrate))};
  plat::wformat(number, 32, u"%d", static_cast<int>(std::llabs(int64_t{bitrate}) / 1000));
  lines[4] = u"BITRATE=" + std::u16string(number) + u"Kbps";
  plat::wformat(number, 32, u"%d", static_cast<int>(info->audioSampleRate / 1000));
  lines[5] = u"SAMPLE RATE=" + std::u16string(number) + u"khz";
  lines[6] = info->audioChannels > 1 ? u"STEREO" : u"MONO";
  // Index -1 appends, so the rows appear in array order.
  for (const std::u16string& l : lines) AddMediaInfoItem(l.c_str(), -1);
}

// Both copies move as one endless band, and the wrap puts the first copy where the second would
// have been. With cx 300 and width 200, position -304 wraps to -4, just 16 left of the second
// copy's last place at 12. With cx 100, left 10 and width 200, -112 wraps to 98, again 16 left of
// the previous second copy at 114.
ScrollPlacement placeScrollingTitle(int32_t scrollPos, int64_t cx, int32_t left, int32_t width) {
  ScrollPlacement p{scrollPos, false, 0};
  int64_t w = width;
  if (p.scrollPos < -cx) p.scrollPos = wrapAdd(p.scrollPos, cx > w ? cx : int64_t{left} + w);
  if (cx > w) {
    // A long title needs its second copy only once its tail has come inside the width: with cx 300
    // and width 200, position -112 puts the copy at 188, while at -50 it would start at 250 and is
    // left out.
    p.second = p.scrollPos < 0 && p.scrollPos + cx < w;
    p.secondX = wrapAdd(p.scrollPos, cx);
  } else {
    p.second = p.scrollPos < 0;
    p.secondX = wrapAdd(p.scrollPos, int64_t{left} + w);
  }
  return p;
}

// The text's area is cleared before it is drawn again: with its part of the
// Background picture, or, for a skin without one, with a fill of its back
// colour (black when it names none), so the new text never lands on the old.
void eraseBehindText(SkinElement& e, plat::HDC dc) {
  if (theSkin.BackgroundImage || drawingSuppressed()) return DrawNormal(e);
  // The edges are added in 64 bits because skin values can be any 32-bit number, and a signed
  // 32-bit sum could overflow.
  plat::RECT r{e.Left, e.Top, static_cast<int32_t>(int64_t{e.Left} + e.Width),
               static_cast<int32_t>(int64_t{e.Top} + e.Height)};
  plat::HBRUSH fill = plat::CreateSolidBrush(detail::backColourGiven(e) ? detail::backColour(e) : plat::RGB(0, 0, 0));
  plat::FillRect(dc, &r, fill);
  plat::DeleteObject(fill);
  e.Pushed = 0;
}

void DrawTitle(plat::HDC dc) {
  SkinElement& v = theSkin.InfoView;
  eraseBehindText(v, dc);
  {
    TextLook look(v, dc);
    plat::RECT r{v.Left, v.Top, static_cast<int32_t>(int64_t{v.Left} + v.Width),
                 static_cast<int32_t>(int64_t{v.Top} + v.Height)};
    const char16_t* text = title.titleText;
    uint32_t count = static_cast<uint32_t>(plat::wview(title.titleText).size());
    // A reference to the shared position, so the wrapped value stored below is where the next draw
    // starts.
    int32_t& pos = title.scrollPos;
    if (v.ScrollText == 1) {
      plat::SIZE extent{};
      plat::GetTextExtentPoint32(dc, text, static_cast<int>(count), &extent);
      ScrollPlacement place = placeScrollingTitle(pos, extent.cx, v.Left, v.Width);
      pos = place.scrollPos;
      // Clipping to the InfoView keeps the parts of either copy that lie outside it from painting
      // over neighbouring elements.
      plat::ExtTextOut(dc, pos, v.Top, plat::ETO_CLIPPED, &r, text, count, nullptr);
      if (place.second)
        plat::ExtTextOut(dc, place.secondX, v.Top, plat::ETO_CLIPPED, &r, text, count, nullptr);
    } else {
      plat::DrawText(dc, text, static_cast<int>(count), &r, plat::DT_CENTER | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    }
  }
  // Every draw advances the position, also for a centred title and for the draw made by
  // UpdateTitle, so scrolling speed follows how often this is called.
  title.scrollPos = wrapAdd(title.scrollPos, -16);
}

// With no item open it returns before erasing, leaving the Time area untouched. The position comes
// through the link's callback when one is set, otherwise from the engine.
void DrawTime(plat::HDC dc) {
  MediaInfo* info = engine::playback.mediaInfo.load(std::memory_order_acquire);
  if (!info) return;
  SkinElement& t = theSkin.Time;
  std::u16string text = durationText(playingPosition(
      info, engine::audio.decoderBitrate.load(std::memory_order_acquire), detail::position()));
  TextLook look(t, dc);
  eraseBehindText(t, dc);
  plat::RECT r{t.Left, t.Top, static_cast<int32_t>(int64_t{t.Left} + t.Width),
               static_cast<int32_t>(int64_t{t.Top} + t.Height)};
  plat::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
                 plat::DT_RIGHT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

}  // namespace skin
