// The options page's controls as template 999 must hold them, in template
// order (the tab order). Ids, styles and classes are numbers, so that a check
// does not lean on the headers the template was compiled with; the ids' names
// are there for the failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

constexpr uint32_t StyleChild = 0x40000000, StyleVisible = 0x10000000, StyleTabStop = 0x00010000;
constexpr uint32_t StyleBorder = 0x00800000;
constexpr uint32_t StyleGroupBox = 0x7, StyleAutoCheckBox = 0x3, StylePushButton = 0x0, StyleAutoHScroll = 0x80;
constexpr uint32_t StyleStaticLeft = 0x0, StyleDropDownList = 0x3, StyleVScroll = 0x00200000;

constexpr uint32_t GroupStyle = StyleChild | StyleVisible | StyleGroupBox;
constexpr uint32_t CheckStyle = StyleChild | StyleVisible | StyleTabStop | StyleAutoCheckBox;
constexpr uint32_t PushStyle = StyleChild | StyleVisible | StyleTabStop | StylePushButton;
constexpr uint32_t EditStyle = StyleChild | StyleVisible | StyleBorder | StyleTabStop | StyleAutoHScroll;
constexpr uint32_t LabelStyle = StyleChild | StyleVisible | StyleStaticLeft;
constexpr uint32_t ListStyle = StyleChild | StyleVisible | StyleVScroll | StyleTabStop | StyleDropDownList;

// The predefined class ordinals.
constexpr uint16_t ButtonClass = 0x0080, EditClass = 0x0081, StaticClass = 0x0082, ComboBoxClass = 0x0085;

struct TemplateControl {
    const char* name;            // the id's name, for failure messages
    int id;
    uint16_t classOrdinal;
    uint32_t style;
    const char* text;
    short x, y, cx, cy;          // dialog units
    const char* ClassName() const
    {
        return classOrdinal == EditClass ? "Edit" : classOrdinal == StaticClass ? "Static"
                                                  : classOrdinal == ComboBoxClass ? "ComboBox" : "Button";
    }
};

constexpr TemplateControl OptionsControls[] = {
    {"IDC_STARTUPIMPORT_GROUP", 1010, ButtonClass, GroupStyle, "", 11, 116, 205, 33},
    {"IDC_STARTUPIMPORT", 1005, ButtonClass, CheckStyle, "Autoimport a clb file on startup", 21, 116, 125, 10},
    {"IDC_CLBPATH", 1006, EditClass, EditStyle, "", 21, 132, 140, 12},
    {"IDC_CLBPATH_BROWSE", 1007, ButtonClass, PushStyle, "Browse", 167, 130, 40, 14},
    {"IDC_EXPORT_NOW", 1002, ButtonClass, PushStyle, "Export contacts", 219, 193, 70, 14},
    {"IDC_IMPORT_NOW", 1003, ButtonClass, PushStyle, "Import contacts", 219, 213, 70, 14},
    {"IDC_EXPORTMENU", 1001, ButtonClass, CheckStyle, "Show the export menuitem (requires restart of Miranda)", 11, 169, 220, 10},
    {"IDC_IMPORTMENU", 1000, ButtonClass, CheckStyle, "Show the import menuitem (requires restart of Miranda)", 11, 180, 220, 10},
    {"IDC_ICQSTYLEBR", 1008, ButtonClass, CheckStyle, "Use ICQ style linebreaks (CRCRLF, default is CRLF)", 11, 198, 200, 10},
    {"IDC_FORMATGSICQ", 1009, ButtonClass, CheckStyle, "Use mChat format", 11, 207, 199, 10},
    {"IDC_INCHIDDEN", 1011, ButtonClass, CheckStyle, "Include Hidden Contacts", 11, 217, 199, 10},
    {"IDC_STARTUPEXPORT_GROUP", 1012, ButtonClass, GroupStyle, "", 9, 15, 205, 33},
    {"IDC_STARTUPEXPORT", 1013, ButtonClass, CheckStyle, "Autoexport contacts on startup", 19, 15, 125, 10},
    {"IDC_EXPORTPATH", 1014, EditClass, EditStyle, "", 19, 30, 140, 12},
    {"IDC_EXPORTPATH_BROWSE", 1015, ButtonClass, PushStyle, "Browse", 165, 29, 40, 14},
    {"IDC_FILECODEPAGE_LABEL", 1016, StaticClass, LabelStyle, "Code page of the CLB and CDB files:", 11, 60, 203, 8},
    {"IDC_FILECODEPAGE", 1017, ComboBoxClass, ListStyle, "", 11, 71, 203, 120},
};
constexpr size_t OptionsControlCount = sizeof OptionsControls / sizeof OptionsControls[0];

// A control of the page by its name ("IDC_CLBPATH"), any other id as its number.
inline std::string ControlName(int id)
{
    for (const TemplateControl& c : OptionsControls)
        if (c.id == id)
            return c.name;
    return std::to_string(id);
}

}  // namespace testing_support
