// A dialog's control texts off Windows: from win32/'s dialog model.
#include "devhost/core/dialog_texts.h"

#include "win32/dialogs.h"

namespace devhost {

std::vector<DialogText> DialogTexts(HWND dialog)
{
    std::vector<DialogText> texts;
    for (const ModelControl& c : ModelControls(dialog))
        if (c.classOrdinal != ClassEdit)
            texts.push_back(DialogText{c.id, c.text});
    return texts;
}

}  // namespace devhost
