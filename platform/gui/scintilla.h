// The editing component as a gadget; callers speak Scintilla's own messages to it.
#pragma once
#include <cstdint>
#include <functional>

namespace qv {

// Notification callback: the gadget and the notification's code (SCN_*) with its position.
using ScintillaCallback = std::function<void(int gadget, int code, std::intptr_t position)>;

int ScintillaGadget(int gadget, int x, int y, int w, int h, ScintillaCallback callback = {});
std::intptr_t ScintillaSendMessage(int gadget, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

}  // namespace qv
