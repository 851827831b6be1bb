// The backlight hold's registry values (and the platform's idle hold that
// follows them), and the volume from the volume bar and the mute flag.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/device_settings.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "platform/waveout.h"
#include "skin/skin.h"
#include "tests/support/temp_home.h"

namespace {

using namespace plat;

// The two failure results differ, so a failed assertion tells a key that could not be opened
// (0xDEAD) from a value that is missing or is not a DWORD (0xBEEF). Neither equals a number the
// tests expect.
DWORD readValue(const char16_t* key, const char16_t* name) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0xDEAD;
  DWORD type = 0, value = 0, size = sizeof value;
  long r = RegQueryValueEx(k, name, nullptr, &type, &value, &size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS && type == REG_DWORD ? value : 0xBEEF;
}
DWORD timeout() { return readValue(u"ControlPanel\\Backlight", u"BatteryTimeout"); }
DWORD mode() { return readValue(u"ControlPanel\\ScreenSaver", u"Mode"); }

class DeviceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::resetAppState();
    app::resetDeviceSettingsForTest();
    skin::resetSkinForTest();
    // Starts at full volume on both channels, so a later reading of 0 can only come from a write
    // made during the test.
    waveOutSetVolume(nullptr, 0xFFFFFFFF);
  }
  // As a member it is constructed before SetUp runs, so the temporary home is already in place for
  // the resets there.
  lvx::test::TempHome home;
};

DWORD deviceVolume() {
  DWORD v = 0;
  waveOutGetVolume(nullptr, &v);
  return v;
}

// Releasing writes its values even when nothing was taken, and the loop takes the hold twice to
// show that a repeat changes nothing. One release then ends it, so holds are not counted.
TEST_F(DeviceSettingsTest, TakingAndReleasingTheHoldWritesTheTwoValues) {
  EXPECT_EQ(app::SetBacklightHold(false), ERROR_SUCCESS) << "released without being taken";
  EXPECT_EQ(timeout(), 10000u);
  EXPECT_EQ(mode(), 2u);
  EXPECT_FALSE(idleHoldWanted());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(app::SetBacklightHold(true), ERROR_SUCCESS);
    EXPECT_EQ(timeout(), 7199999u);
    EXPECT_EQ(mode(), 1u);
    EXPECT_TRUE(idleHoldWanted()) << "the desktop is kept awake while the hold is taken";
  }
  app::SetBacklightHold(false);
  EXPECT_EQ(timeout(), 10000u);
  EXPECT_EQ(mode(), 2u);
  EXPECT_FALSE(idleHoldWanted());
}

// The 5 and 7 imported here are not saved and put back: a release writes the same 10000 and 2 as
// in any other case.
TEST_F(DeviceSettingsTest, TheReleasedValuesAreFixedWhateverWasThereBefore) {
  ASSERT_TRUE(registry::importText("Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\n\"BatteryTimeout\"=dword:00000005\n\n"
                                   "[HKEY_CURRENT_USER\\ControlPanel\\ScreenSaver]\n\"Mode\"=dword:00000007\n"));
  app::SetBacklightHold(true);
  app::SetBacklightHold(false);
  EXPECT_EQ(timeout(), 10000u);
  EXPECT_EQ(mode(), 2u);
}

// Vertical follows from the shape, and a square counts as horizontal. In the vertical case below,
// only the area is therefore marked vertical, not its 10 by 10 button.
skin::SkinElement element(int32_t left, int32_t top, int32_t width, int32_t height, int32_t sign = 1) {
  skin::SkinElement e{};
  e.Left = left;
  e.Top = top;
  e.Width = width;
  e.Height = height;
  e.Vertical = height > width ? 1 : 0;
  e.StepSign = sign;
  return e;
}

// The level is the button's offset over the room it has to move, which is the bar's length less
// the button's: (65 - 20) / (100 - 10) = 50 %. The vertical case does the same with tops and
// heights, (60 - 10) / (110 - 10). Results are held to 0 and 100, and a bar that leaves no room to
// move is reported as unusable.
TEST_F(DeviceSettingsTest, TheLevelComesFromTheButtonsPlaceAlongTheBar) {
  const struct {
    const char* name;
    skin::SkinElement area, button;
    bool usable;
    int32_t level;
  } cases[] = {
      {"button at 65 in a 100-wide area at 20", element(20, 0, 100, 10), element(65, 0, 10, 10), true, 50},
      {"left of its area", element(20, 0, 100, 10), element(5, 0, 10, 10), true, 0},
      {"sign -1", element(20, 0, 100, 10), element(65, 0, 10, 10, -1), true, 0},
      {"right end", element(20, 0, 100, 10), element(110, 0, 10, 10), true, 100},
      {"past the right end", element(20, 0, 100, 10), element(150, 0, 10, 10), true, 100},
      {"vertical", element(0, 10, 10, 110), element(0, 60, 10, 10), true, 50},
      {"no bar at all", element(0, 0, 0, 0), element(0, 0, 0, 0, -1), false, 0},
      {"button as long as the bar", element(20, 0, 10, 5), element(20, 0, 10, 5), false, 0},
  };
  for (const auto& c : cases) {
    // Starts outside 0 to 100, so a call that reports success without storing a level fails the
    // check below.
    int32_t level = -1;
    EXPECT_EQ(app::volumeLevelFromBar(c.area, c.button, &level), c.usable) << c.name;
    if (c.usable) {
      EXPECT_EQ(level, c.level) << c.name;
    }
  }
  // 50 * 65535 / 100 is 32767 in whole numbers, and multiplying by 65537 copies that 16-bit value
  // into both halves of the word, one for each channel.
  EXPECT_EQ(app::volumeWordForLevel(50), 32767u * 65537u);
  EXPECT_EQ(app::volumeWordForLevel(100), 0xFFFFFFFFu);
  EXPECT_EQ(app::volumeWordForLevel(95), (95u * 65535u / 100u) * 65537u);
}

TEST_F(DeviceSettingsTest, ApplyVolumeSetsBothChannelsFromTheBar) {
  skin::theSkin.VolumeArea = element(20, 0, 100, 10);
  skin::theSkin.VolumeButton = element(65, 0, 10, 10);
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0x7FFF7FFFu);
  skin::theSkin.VolumeButton = element(5, 0, 10, 10);
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0u) << "left of its area";
  skin::theSkin.VolumeButton = element(65, 0, 10, 10, -1);
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0u) << "a sign of -1";
}

// The volume to restore is worked out again from the button's place, so muting twice in a row
// cannot lose it.
TEST_F(DeviceSettingsTest, MuteWritesZeroAndUnmutingRestoresTheBarsLevel) {
  skin::theSkin.VolumeArea = element(20, 0, 100, 10);
  skin::theSkin.VolumeButton = element(65, 0, 10, 10);
  app::settings.muted = 1;
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0u);
  app::ApplyVolume();  // muted again (shutdown): still 0
  EXPECT_EQ(deviceVolume(), 0u);
  app::settings.muted = 0;
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0x7FFF7FFFu);
}

// No bar is set up here, so the level has to come from the device: muting keeps the 0x40004000 it
// finds, and unmuting writes it back.
TEST_F(DeviceSettingsTest, WithoutAVolumeBarUnmutingGivesBackTheVolumeMuteFound) {
  waveOutSetVolume(nullptr, 0x40004000);
  app::settings.muted = 1;
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0u);
  app::settings.muted = 0;
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0x40004000u);
  // Unmuting without an earlier mute leaves the device alone.
  waveOutSetVolume(nullptr, 0x12341234);
  // The kept volume serves for one unmute only; writing it again here would bring back 0x40004000
  // over a volume set since.
  app::ApplyVolume();
  EXPECT_EQ(deviceVolume(), 0x12341234u);
}

}  // namespace
