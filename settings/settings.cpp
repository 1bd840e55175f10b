// Readers and writers of the plug-in's own settings.
#include "settings/settings.h"

#include "host/names.h"

// Each row stands where its name in OptionRow says.
static_assert(OptionSettings[OptClbPath].name == ClbPathSetting && OptionSettings[OptExportPath].name == ExportPathSetting &&
              OptionSettings[OptStartupImport].name == StartupImportSetting &&
              OptionSettings[OptStartupExport].name == StartupExportSetting &&
              OptionSettings[OptImportMenu].name == ImportMenuSetting && OptionSettings[OptExportMenu].name == ExportMenuSetting &&
              OptionSettings[OptIcqStyleBr].name == IcqStyleBrSetting &&
              OptionSettings[OptFormatGsicq].name == FormatGsicqSetting &&
              OptionSettings[OptIncHiddenContacts].name == IncHiddenContactsSetting,
              "OptionSettings in the order of OptionRow");

// Only a failed read gives defaultValue; a stored zero is a real answer. With a default of 1, a
// missing setting reads 1 and a stored byte 0 reads 0.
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
    // The answer is taken before this call because the text must not be read once it is released.
    // The text "0" reads as on, since its first byte is a character and not the NUL; only an empty
    // or null text reads as off.
    FreeSetting(&value);
    return on;
}

int ReadOptionSwitch(OptionRow row)
{
    // The row indexes the table unchecked, so it must be below OptionCount. OptExportMenu is row
    // 5, whose default is 1, so a missing ExportMenu reads as on.
    return ReadSwitch(OptionSettings[row].name, OptionSettings[row].defaultOn);
}

int ExportMenuShown() { return ReadOptionSwitch(OptExportMenu); }
int ImportMenuShown() { return ReadOptionSwitch(OptImportMenu); }
int StartupImportOn() { return ReadOptionSwitch(OptStartupImport); }
int StartupExportOn() { return ReadOptionSwitch(OptStartupExport); }
int IcqStyleLineEnds() { return ReadOptionSwitch(OptIcqStyleBr); }
int CdbFormat() { return ReadOptionSwitch(OptFormatGsicq); }
int IncludeHiddenContacts() { return ReadOptionSwitch(OptIncHiddenContacts); }

UINT FileCodePage()
{
    DWORD codePage = 0;
    // A failed read and a stored 0 give the same result, and callers cannot tell them apart.
    return ReadNumberSetting(nullptr, ModuleName, FileCodePageSetting, &codePage) == 0 ? codePage : 0;
}

int ReadOwnText(const char* setting, DBVARIANT* value)
{
    *value = DBVARIANT{};
    if (ReadSetting(nullptr, ModuleName, setting, value) != 0)
        return 1;
    if (value->type != DbvtText || value->text == nullptr) {
        // The read succeeded, so the refused value is released here; the caller gets 1 and must
        // not release it again.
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
    // Any nonzero value is stored as 1.
    WriteByteSetting(nullptr, ModuleName, setting, on ? 1 : 0);
}
