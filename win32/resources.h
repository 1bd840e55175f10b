// The dialog model's reader of the plug-in's compiled template file.
#pragma once

#include <cstddef>
#include <vector>

#include "win32/dialogs.h"

// Finds the dialog template name in the resource file: name is an integer
// id, "#" and a decimal id, or a name compared without regard to case.
// Gives the template's bytes, which stay valid for the program's run.
bool FindDialogTemplate(LPCSTR name, const unsigned char** data, size_t* size);

// Reads a DLGTEMPLATEEX and its items; false when the template is malformed
// or in the older DLGTEMPLATE form.
bool ParseDialogTemplate(const unsigned char* data, size_t size, ModelDialogInfo* info,
                         std::vector<ModelControl>* items);
