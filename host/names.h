// Names of the host's services and events, and of the plug-in's own.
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
constexpr char SvcGroupGetName2[] = "CList/GroupGetName2";
constexpr char SvcGetContactDisplayName[] = "CList/GetContactDisplayName";
constexpr char SvcLoadSkinIcon[] = "Skin/Icons/Load";
constexpr char SvcAddMainMenuItem[] = "CList/AddMainMenuItem";
constexpr char SvcAddOptionsPage[] = "Opt/AddPage";
constexpr char SvcUpdaterRegister[] = "Update/Register";

constexpr char EvtOptionsInitialise[] = "Opt/Initialise";
constexpr char EvtModulesLoaded[] = "Miranda/System/ModulesLoaded";

constexpr char SvcExportMenuCommand[] = "K_Quorbel/ExportMenuCommand";
constexpr char SvcImportMenuCommand[] = "K_Quorbel/ImportMenuCommand";
