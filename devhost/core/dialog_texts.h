// The texts of a dialog's controls, as the language pack's dialog
// translation sees them (dialog_texts_native.cpp, dialog_texts_windows.cpp).
#pragma once

#include <string>
#include <vector>

#include "host/records.h"

namespace devhost {

struct DialogText {
    int id;                      // the control's id
    std::string text;            // its text now
};

// Every control of the dialog but its edit fields, in creation order.
std::vector<DialogText> DialogTexts(HWND dialog);

}  // namespace devhost
