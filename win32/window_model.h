// The windows of the dialog model off Windows, shared by the model's own
// functions (win32/dialogs.h) and the dialog calls the plug-in makes.
#pragma once

#include <vector>

#include "win32/dialogs.h"

namespace window_model {

enum class Kind { Plain, Dialog, Control };

struct Window {
    Kind kind = Kind::Plain;
    HWND parent = nullptr;
    std::vector<ModelMessage> messages;  // plain windows and controls
    // A dialog.
    DLGPROC procedure = nullptr;
    ModelDialogInfo info{};
    std::vector<HWND> controls;
    // A control.
    ModelControl control{};
};

// The window of handle h, or null; valid until a window is created or removed.
Window* Find(HWND h);
// The window of dialog's control id, its handle in *handle; null when the dialog has none.
Window* Item(HWND dialog, int id, HWND* handle = nullptr);
// Runs the dialog's procedure; 0 for a window that is no dialog.
LRESULT CallProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Buttons that hold a check state.
bool HoldsCheck(const Window* w);
// Sets a control's text; an edit notifies EN_UPDATE and EN_CHANGE.
void SetText(HWND control, const char* text);
// A combo box's answer to a message of its own; false for another window or message.
bool ComboBoxMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace window_model
