// Readers and writers of the plug-in's own settings.
#include "settings/settings.h"

#include "host/names.h"

int ReadSwitch(const char* setting, int defaultValue)
{
    DBVARIANT value = {};
    if (ReadSetting(nullptr, ModuleName, setting, &value) != 0)
        return defaultValue;
    if (value.type != DbvtText)
        return value.byteValue != 0 ? 1 : 0;
    // Something else stored the switch as a text: its first byte decides, and
    // the text goes back to the host.
    int on = value.text != nullptr && value.text[0] != '\0' ? 1 : 0;
    FreeSetting(&value);
    return on;
}

int ExportMenuShown() { return ReadSwitch(SetExportMenu, 1); }
int ImportMenuShown() { return ReadSwitch(SetImportMenu, 0); }
int StartupImportOn() { return ReadSwitch(SetStartupImport, 0); }
int StartupExportOn() { return ReadSwitch(SetStartupExport, 0); }
int IcqStyleLineEnds() { return ReadSwitch(SetIcqStyleBr, 0); }
int CdbFormat() { return ReadSwitch(SetFormatGsicq, 1); }
int IncludeHiddenContacts() { return ReadSwitch(SetIncHiddenContacts, 0); }

int ReadOwnText(const char* setting, DBVARIANT* value)
{
    *value = DBVARIANT{};
    if (ReadSetting(nullptr, ModuleName, setting, value) != 0)
        return 1;
    if (value->type != DbvtText || value->text == nullptr) {
        FreeSetting(value);
        return 1;
    }
    return 0;
}

void WriteOwnText(const char* setting, const char* text)
{
    WriteTextSetting(nullptr, ModuleName, setting, text);
}

void WriteOwnSwitch(const char* setting, int on)
{
    WriteByteSetting(nullptr, ModuleName, setting, on ? 1 : 0);
}
