// The window layer's key table against the IDE's 107 key names.
#include "catalog.h"
#include "qv.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

// Probes each code from 1 to 255 and keeps those KeyName has a text for. Code 0 is left out
// because 0 stands for no key in these tests.
std::vector<int> namedCodes() {
  std::vector<int> codes;
  for (int code = 1; code <= 0xFF; ++code)
    if (!tw::ide::KeyName(code).isEmpty()) codes.push_back(code);
  return codes;
}

// Splits the combined Qt value into key and modifiers before converting back. A key without a Qt
// counterpart gives 0, so a missing mapping fails the caller's comparison.
int roundTrip(int key) {
  const int q = qv::qtKeyFromKey(key);
  if (!q) return 0;
  const QKeyCombination c = QKeyCombination::fromCombined(q);
  return qv::keyFromQt(c.key(), c.keyboardModifiers());
}

TEST(KeyTable, EveryNamedKeyRoundTripsThroughQt) {
  const std::vector<int> codes = namedCodes();
  ASSERT_EQ(codes.size(), 107u);
  for (int code : codes) {
    // Qt has one Meta key, which is the left one.
    if (code == 0x5C) {
      EXPECT_EQ(qv::qtKeyFromKey(code), 0);
      continue;
    }
    for (int modifiers : {0, qv::ShortcutShift, qv::ShortcutControl, qv::ShortcutAlt,
                          qv::ShortcutControl | qv::ShortcutShift | qv::ShortcutAlt})
      EXPECT_EQ(roundTrip(code | modifiers), code | modifiers) << std::hex << code << " " << modifiers;
  }
  EXPECT_EQ(tw::ide::ShortcutDisplayText(0x5C), "Right Windows Key");
}

// Expected values hold the key in the low byte and the modifiers above it: 0x10000 Shift, 0x20000
// Control, 0x40000 Alt, so 0x30009 is Control+Shift on key 0x09. A shifted symbol yields the key
// it is typed with, and the keypad modifier selects another code for the same Qt key: Key_5 gives
// 0x65 with it and 0x35 without.
TEST(KeyTable, WhatAKeyboardReports) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int key;
  };
  const Case cases[] = {
      {Qt::Key_Print, Qt::NoModifier, 0x2C},
      {Qt::Key_SysReq, Qt::AltModifier, 0x4002C},
      {Qt::Key_Backtab, Qt::ShiftModifier, 0x10009},
      {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, 0x30009},
      {Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier, 0x300BB},
      {Qt::Key_Equal, Qt::ControlModifier, 0x200BB},
      {Qt::Key_Underscore, Qt::ShiftModifier, 0x100BD},
      {Qt::Key_Exclam, Qt::ShiftModifier, 0x10031},
      {Qt::Key_ParenRight, Qt::ShiftModifier, 0x10030},
      {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
      {Qt::Key_Comma, Qt::KeypadModifier, 0x6C},
      {Qt::Key_Period, Qt::KeypadModifier, 0x6E},
      {Qt::Key_5, Qt::KeypadModifier, 0x65},
      {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
      {Qt::Key_5, Qt::NoModifier, 0x35},
      {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::keyFromQt(c.qtKey, c.modifiers), c.key) << std::hex << c.qtKey;
}

}  // namespace
