// The information record and the version text.
#include "plugin/info.h"

#include "host/format.h"
#include "plugin/publisher.h"

// Filled by position, so the order must follow PLUGININFO; the closing zeros are isTransient and
// replacesDefaultModule.
PLUGININFO PluginInfo = {
    sizeof(PLUGININFO),
    "Quorbel",
    PluginVersion,
    "Imports and exports the ICQ contacts in the database from/to a clb file. And exports the ICQ and JABBER "
    "contacts to contacts.cdb file of mChat.",
    QUORBEL_AUTHOR,
    QUORBEL_AUTHOR_EMAIL,
    QUORBEL_COPYRIGHT,
    QUORBEL_HOMEPAGE,
    0,
    0,
};

void FormatVersionText(DWORD version, char (&out)[VersionTextSize])
{
    FormatBounded(out, sizeof out, "%d.%d.%d.%d", static_cast<int>((version >> 24) & 0xff),
                  static_cast<int>((version >> 16) & 0xff), static_cast<int>((version >> 8) & 0xff),
                  static_cast<int>(version & 0xff));
    out[VersionTextSize - 1] = '\0';
}
