#pragma once
// The skin's elements as controls: drawing an element in its normal or
// pushed look, hit testing, the stylus, the two bars (seek and volume), the
// volume button's place and the once-a-second step that follows playback.
// Everything here runs on the window thread.
#include <cstdint>
#include <mutex>

#include "skin/skin.h"

namespace skin {

// Commands the controls send to the main window (WM_COMMAND, lParam 0).
constexpr uint32_t kCommandRotate = 40005;
constexpr uint32_t kCommandStop = 40008;
constexpr uint32_t kCommandOpenFile = 40010;
constexpr uint32_t kCommandZoom = 40011;
constexpr uint32_t kCommandFastForward = 40016;
constexpr uint32_t kCommandNext = 40026;
constexpr uint32_t kCommandPrevious = 40032;
constexpr uint32_t kCommandEqualizer = 40033;
constexpr uint32_t kCommandPlayAll = 40034;
constexpr uint32_t kCommandMute = 40038;
constexpr uint32_t kCommandRepeat = 40054;

// The one memory surface is shared by every drawing that selects a picture
// into it (the controls, the title, the window's painting): hold this lock
// around each selection, so two drawings never interleave.
std::recursive_mutex& surfaceLock();

// Skin drawing is suppressed while the video covers the screen and plays.
bool drawingSuppressed();

// Copies the element's pushed look (from the Buttons picture) or its normal
// look (its own rectangle of the Background picture) to the main window,
// unless drawing is suppressed; sets Pushed to 1 or 0 in every case.
void DrawPushed(SkinElement& element);
void DrawNormal(SkinElement& element);

// True when the point lies strictly inside the element (its left column and
// top row do not count; an empty element is never hit).
bool HitTest(const SkinElement& element, int32_t x, int32_t y);

// The stylus, in window pixels (the message's low and high 16 bits).
void StylusDown(uint32_t x, uint32_t y);
void StylusMove(uint32_t x, uint32_t y);
void StylusUp(uint32_t x, uint32_t y);

// Moves the VolumeButton to the device volume; draws nothing.
void PlaceVolumeButton();

// The body of the SeekTick timer: moves the seek bar with playback and
// redraws the scrolling title and the time.
void FollowPlayback();

}  // namespace skin
