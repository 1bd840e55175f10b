// On Windows the plug-in's texts may lie in a DLL that is freed and another
// loaded in its place: no text is taken as fixed, every name is compared.
#include "devhost/core/fixed_texts.h"

namespace devhost {

bool InFixedImage(const char*, size_t)
{
    return false;
}

}  // namespace devhost
