// Names of the host's services and events, of the plug-in's own, and of the
// host's settings the plug-in reads and writes.
#pragma once

constexpr char ModuleName[] = "K_Quorbel";

constexpr char SvcTranslateString[] = "LangPack/TranslateString";
constexpr char SvcTranslateDialog[] = "LangPack/TranslateDialog";
constexpr char SvcGetSetting[] = "DB/Contact/GetSetting";
constexpr char SvcFreeVariant[] = "DB/Contact/FreeVariant";
constexpr char SvcWriteSetting[] = "DB/Contact/WriteSetting";
constexpr char SvcFindFirst[] = "DB/Contact/FindFirst";
constexpr char SvcFindNext[] = "DB/Contact/FindNext";
constexpr char SvcAddContact[] = "DB/Contact/Add";
constexpr char SvcGetCount[] = "DB/Contact/GetCount";
constexpr char SvcSetSafetyMode[] = "DB/SetSafetyMode";
constexpr char SvcListBeginRebuild[] = "CLUI/ListBeginRebuild";
constexpr char SvcListEndRebuild[] = "CLUI/ListEndRebuild";
// wParam 1: the contact list hides offline contacts; 0: it shows them again.
constexpr char SvcSetHideOffline[] = "CList/SetHideOffline";
constexpr char SvcGroupGetName2[] = "CList/GroupGetName2";
constexpr char SvcGetContactDisplayName[] = "CList/GetContactDisplayName";
constexpr char SvcLoadSkinIcon[] = "Skin/Icons/Load";
constexpr char SvcAddMainMenuItem[] = "CList/AddMainMenuItem";
constexpr char SvcAddOptionsPage[] = "Opt/AddPage";
constexpr char SvcUpdaterRegister[] = "Update/Register";
// Fills the buffer lParam of wParam bytes with the host's version text; a
// Unicode core's ends in "Unicode".
constexpr char SvcGetVersionText[] = "Miranda/System/GetVersionText";

constexpr char EvtOptionsInitialise[] = "Opt/Initialise";
constexpr char EvtModulesLoaded[] = "Miranda/System/ModulesLoaded";

constexpr char SvcExportMenuCommand[] = "K_Quorbel/ExportMenuCommand";
constexpr char SvcImportMenuCommand[] = "K_Quorbel/ImportMenuCommand";

// Settings of the host's modules, on a contact unless said otherwise.
constexpr char IcqModule[] = "ICQ";
constexpr char UinSetting[] = "UIN";                 // double word: the ICQ number
constexpr char ApparentModeSetting[] = "ApparentMode"; // word
constexpr char ProtocolModule[] = "Protocol";
constexpr char ProtocolSetting[] = "p";              // text: the module name of the contact's protocol
constexpr char ClistModule[] = "CList";
constexpr char GroupSetting[] = "Group";             // text: the full name of the contact's group
constexpr char MyHandleSetting[] = "MyHandle";       // text: the nickname the user gave
constexpr char HiddenSetting[] = "Hidden";           // byte: left out of the contact list
// On the null contact: the contact list hides offline contacts.
constexpr char HideOfflineSetting[] = "HideOffline";  // byte
// Of the plug-in's module, on the null contact: 1 while a big import has the
// contact list hide offline contacts, so that a start after a crash in the
// middle of one shows them again.
constexpr char ListHeldSetting[] = "ListHeld";        // byte
// Of the contact's protocol module: the nickname the protocol gives it.
constexpr char NickSetting[] = "Nick";
constexpr char JabberModule[] = "JABBER";
constexpr char JidSetting[] = "jid";                 // text: the JABBER address
// The group list, on the null contact: settings "0", "1", ... (host/groups.h).
constexpr char GroupsModule[] = "CListGroups";
// Module of the uninstaller's entries, on the null contact.
constexpr char UninstallModule[] = "Uninstall";
