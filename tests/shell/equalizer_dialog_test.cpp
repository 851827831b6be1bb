// The equaliser dialog: the switch and the 11 bands from the record, bars
// that move on the screen as the keys and the stylus change them, OK writing
// the signed gains the plug-ins read, Cancel leaving the record alone.
#include <cstring>

#include "tests/shell/dialogs_fixture.h"

namespace lvx_test_shell {
namespace {

using namespace plat;

constexpr int32_t kBars = 202, kBandText = 203, kFlat = 204;

Settings sample() {
  Settings s{};
  shell::fillDefaults(s);
  s.equalizerOn = 0;
  const int8_t bands[11] = {0, 3, -4, 12, -12, 0, 0, 1, 0, 0, 5};
  std::memcpy(s.equalizerBands, bands, sizeof bands);
  return s;
}

class EqualizerDialogTest : public ShellDialogTest {
 protected:
  intptr_t run(Settings& s, std::vector<Step> steps) {
    return drive([&](HWND owner) { return equalizerDialog(0, nullptr, owner, &s); }, std::move(steps));
  }
  // How many pixels of a band's column are drawn dark (the bar).
  static int barPixels(int band) {
    RECT r = rectOf(GetDlgItem(dialog(), kBars));
    RECT column{r.left + band * shell::kBarsColumn, r.top, r.left + (band + 1) * shell::kBarsColumn, r.bottom - 4};
    return countColor(column, onScreen(RGB(0, 0, 0))) + countColor(column, onScreen(RGB(0, 0, 128))) +
           countColor(column, onScreen(RGB(160, 160, 160))) + countColor(column, onScreen(RGB(96, 96, 160)));
  }
};

TEST_F(EqualizerDialogTest, KeysMoveTheBarsOnTheScreenAndOkWritesTheBands) {
  Settings s = sample();
  Settings before = s;
  int flat = -1, raised = -1, band1 = -1, band1After = -1;
  WString label;
  std::string picture;
  EXPECT_EQ(run(s, {[&] {
                      flat = barPixels(0);
                      band1 = barPixels(1);
                      // Action switches it on; Down past "Flat" to the bars;
                      // band 1 up by three.
                      keys({VK_RETURN, VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP});
                    },
                    [&] {
                      raised = barPixels(0);
                      label = GetDlgItemText(dialog(), kBandText);
                      // Band 2 down by two, then band 11 past the top limit.
                      keys({VK_RIGHT, VK_DOWN, VK_DOWN});
                      for (int i = 0; i < 9; ++i) press(VK_RIGHT);
                      for (int i = 0; i < 9; ++i) press(VK_UP);
                    },
                    [&] { band1After = barPixels(1); },
                    shot("equalizer", &picture), [] { press(VK_F1); }}),
            IDOK);
  EXPECT_EQ(picture, "");
  // A flat band is a three-row mark; a bar of g dB covers 4 g + 1 rows.
  EXPECT_EQ(flat, 3 * 11);
  EXPECT_EQ(raised, (3 * shell::kBarsPixelsPerDb + 1) * 11) << "the first bar rose three steps";
  EXPECT_EQ(label, u"Band 1: +3 dB");
  EXPECT_EQ(band1After - band1, -2 * shell::kBarsPixelsPerDb * 11);
  EXPECT_EQ(s.equalizerOn, 1);
  const int8_t want[11] = {3, 1, -4, 12, -12, 0, 0, 1, 0, 0, 12};
  EXPECT_EQ(std::memcmp(s.equalizerBands, want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(s.skinPath, before.skinPath, sizeof s.skinPath), 0);
}

TEST_F(EqualizerDialogTest, ATapAndADragSetTheBandUnderTheStylus) {
  Settings s = sample();
  EXPECT_EQ(run(s, {[] {
                      RECT r = rectOf(GetDlgItem(dialog(), kBars));
                      int zero = (r.top + r.bottom) / 2;
                      int x5 = r.left + 5 * shell::kBarsColumn + 7;
                      host::stylus(host::Stylus::Down, x5, zero - 8 * shell::kBarsPixelsPerDb);
                      host::stylus(host::Stylus::Move, x5, zero - 6 * shell::kBarsPixelsPerDb - 1);
                      host::stylus(host::Stylus::Up, x5, zero - 6 * shell::kBarsPixelsPerDb - 1);
                      // Far below the bars: the lowest gain.
                      int x6 = x5 + shell::kBarsColumn;
                      host::stylus(host::Stylus::Down, x6, zero + 2);
                      host::stylus(host::Stylus::Move, x6, r.bottom + 40);
                      host::stylus(host::Stylus::Up, x6, r.bottom + 40);
                    },
                    [] { press(VK_F1); }}),
            IDOK);
  EXPECT_EQ(static_cast<int8_t>(s.equalizerBands[5]), 6);
  EXPECT_EQ(static_cast<int8_t>(s.equalizerBands[6]), -12);
  EXPECT_EQ(s.equalizerOn, 0) << "the switch was not touched";
}

TEST_F(EqualizerDialogTest, CancelAndFlatThenCancelLeaveTheRecordAlone) {
  Settings s = sample();
  s.equalizerBands[9] = 100;  // beyond what the plug-ins use
  Settings before = s;
  EXPECT_EQ(run(s, {[] { keys({VK_RETURN, VK_DOWN, VK_RETURN, VK_DOWN, VK_UP}); }, [] { press(VK_F2); }}),
            IDCANCEL);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(EqualizerDialogTest, FlatClearsEveryBandAndOkAloneKeepsEveryByte) {
  Settings s = sample();
  s.equalizerBands[9] = 100;
  EXPECT_EQ(run(s, {[] { SendMessage(GetDlgItem(dialog(), kFlat), BM_CLICK, 0, 0); }, [] { press(VK_F1); }}),
            IDOK);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(s.equalizerBands[i], 0) << "band " << i;
  Settings t = sample();
  t.equalizerBands[9] = 100;
  Settings before = t;
  host::queueScriptedAnswer(IDOK);
  EXPECT_EQ(equalizerDialog(0, nullptr, owner_, &t), IDOK);
  EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

TEST_F(EqualizerDialogTest, LeftFromTheFirstBandGoesBackToTheSwitch) {
  Settings s = sample();
  EXPECT_EQ(run(s, {[] { keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_LEFT}); },
                    [] {
                      EXPECT_EQ(GetFocus(), GetDlgItem(dialog(), kFlat));
                      keys({VK_UP, VK_RETURN, VK_F1});
                    }}),
            IDOK);
  EXPECT_EQ(s.equalizerOn, 1);
}

}  // namespace
}  // namespace lvx_test_shell
