// Stored shortcut values are virtual-key codes; this is the one table between them and Qt.
#include "qv.h"

#include <Qt>

namespace qv {
namespace {

struct KeyPair {
  int vk;
  int qt;
};

// Keys whose codes differ between the two; letters, digits and F-keys are computed.
constexpr KeyPair kKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab}, {0x0C, Qt::Key_Clear}, {0x0D, Qt::Key_Return},
    {0x10, Qt::Key_Shift}, {0x11, Qt::Key_Control}, {0x12, Qt::Key_Alt}, {0x13, Qt::Key_Pause},
    {0x14, Qt::Key_CapsLock}, {0x1B, Qt::Key_Escape}, {0x20, Qt::Key_Space}, {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End}, {0x24, Qt::Key_Home}, {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up}, {0x27, Qt::Key_Right}, {0x28, Qt::Key_Down}, {0x29, Qt::Key_Select},
    {0x2A, Qt::Key_Printer}, {0x2B, Qt::Key_Execute}, {0x2C, Qt::Key_Print}, {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete}, {0x2F, Qt::Key_Help}, {0x5B, Qt::Key_Meta}, {0x5D, Qt::Key_Menu},
    // Alt+Print Screen arrives as SysReq. Qt has one Meta key: the right Windows key (0x5C) is
    // stored and shown but never fires.
    {0x2C, Qt::Key_SysReq},
    {0x90, Qt::Key_NumLock}, {0x91, Qt::Key_ScrollLock},
    {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal}, {0xBC, Qt::Key_Comma}, {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period}, {0xBF, Qt::Key_Slash}, {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// What a shifted key of a US layout reports, mapped back to its key.
constexpr KeyPair kShifted[] = {
    {0x31, Qt::Key_Exclam}, {0x32, Qt::Key_At}, {0x33, Qt::Key_NumberSign}, {0x34, Qt::Key_Dollar},
    {0x35, Qt::Key_Percent}, {0x36, Qt::Key_AsciiCircum}, {0x37, Qt::Key_Ampersand},
    {0x38, Qt::Key_Asterisk}, {0x39, Qt::Key_ParenLeft}, {0x30, Qt::Key_ParenRight},
    {0xBA, Qt::Key_Colon}, {0xBB, Qt::Key_Plus}, {0xBC, Qt::Key_Less}, {0xBD, Qt::Key_Underscore},
    {0xBE, Qt::Key_Greater}, {0xBF, Qt::Key_Question}, {0xC0, Qt::Key_AsciiTilde},
    {0xDB, Qt::Key_BraceLeft}, {0xDC, Qt::Key_Bar}, {0xDD, Qt::Key_BraceRight}, {0xDE, Qt::Key_QuoteDbl},
};

// Keypad keys other than digits.
constexpr KeyPair kKeypad[] = {
    {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus}, {0x6C, Qt::Key_Comma},
    {0x6D, Qt::Key_Minus}, {0x6E, Qt::Key_Period}, {0x6F, Qt::Key_Slash}, {0x0D, Qt::Key_Enter},
};

}  // namespace

int keyFromQt(int qtKey, unsigned qtModifiers) {
  int mods = 0;
  if (qtModifiers & Qt::ShiftModifier) mods |= ShortcutShift;
  if (qtModifiers & Qt::ControlModifier) mods |= ShortcutControl;
  if (qtModifiers & Qt::AltModifier) mods |= ShortcutAlt;
  int vk = 0;
  if (qtKey == Qt::Key_Backtab) {
    vk = 0x09;
    mods |= ShortcutShift;
  } else if (qtKey == Qt::Key_Enter) {
    vk = 0x0D;
  } else if (qtModifiers & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) vk = 0x60 + (qtKey - Qt::Key_0);
    for (auto [v, q] : kKeypad)
      if (!vk && q == qtKey) vk = v;
  }
  if (!vk) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) vk = qtKey;  // same codes
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) vk = qtKey;
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) vk = 0x70 + (qtKey - Qt::Key_F1);
  }
  for (auto [v, q] : kKeys)
    if (!vk && q == qtKey) vk = v;
  for (auto [v, q] : kShifted)
    if (!vk && q == qtKey) vk = v;
  return vk ? vk | mods : 0;
}

int qtKeyFromKey(int key) {
  int vk = key & 0xFFFF;
  int q = 0;
  int mods = 0;
  if (vk >= 0x41 && vk <= 0x5A) q = vk;
  else if (vk >= 0x30 && vk <= 0x39) q = vk;
  else if (vk >= 0x70 && vk <= 0x87) q = Qt::Key_F1 + (vk - 0x70);
  else if (vk >= 0x60 && vk <= 0x69) {
    q = Qt::Key_0 + (vk - 0x60);
    mods |= Qt::KeypadModifier;
  } else {
    for (auto [v, k] : kKeypad)
      if (!q && v == vk && v != 0x0D) {
        q = k;
        mods |= Qt::KeypadModifier;
      }
    for (auto [v, k] : kKeys)
      if (!q && v == vk) q = k;
  }
  if (!q) return 0;
  if (key & ShortcutShift) mods |= Qt::ShiftModifier;
  if (key & ShortcutControl) mods |= Qt::ControlModifier;
  if (key & ShortcutAlt) mods |= Qt::AltModifier;
  return q | mods;
}

}  // namespace qv
