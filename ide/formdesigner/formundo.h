// The undo list of a form: every change the designer makes is one step of snapshots before and
// after, and Undo and Redo walk the list.
#pragma once
#include "formmodel.h"

namespace tw::form {

constexpr int kUndoLimit = 99;

// One part of a step: begin starts a new step of `kind`. With a gadget its snapshot is added
// (flag set and two or more held: after the first half); without one, toolbar, status bar or
// menu (1 = record it, flag 1 = after) or, with none of them, the window's state.
void RecordFormUndo(FormRecord& form, bool begin, const FormGadget* gadget, int kind, bool flag, int toolbar = -1,
                    int statusbar = -1, int menu = -1);
// True when a step was reverted or applied again.
bool FormUndo(FormRecord& form, int skin);
bool FormRedo(FormRecord& form, int skin);

FormWindowState WindowStateOf(const FormRecord& form);
void ApplyWindowState(FormRecord& form, const FormWindowState& state);

}  // namespace tw::form
