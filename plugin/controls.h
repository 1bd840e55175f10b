/* The options page's dialog template and control ids. Plain macros: the
   resource compiler reads this file too, with plugin/options.rc. */
#ifndef QUORBEL_PLUGIN_CONTROLS_H
#define QUORBEL_PLUGIN_CONTROLS_H

#define IDD_OPTIONS 999

/* Start-up import: check box on the edge of its group box, path field, Browse. */
#define IDC_STARTUPIMPORT_GROUP 1010
#define IDC_STARTUPIMPORT 1005
#define IDC_CLBPATH 1006
#define IDC_CLBPATH_BROWSE 1007

/* Start-up export, the same way. */
#define IDC_STARTUPEXPORT_GROUP 1012
#define IDC_STARTUPEXPORT 1013
#define IDC_EXPORTPATH 1014
#define IDC_EXPORTPATH_BROWSE 1015

/* Actions run at once. */
#define IDC_EXPORT_NOW 1002
#define IDC_IMPORT_NOW 1003

/* Switches. */
#define IDC_EXPORTMENU 1001
#define IDC_IMPORTMENU 1000
#define IDC_ICQSTYLEBR 1008
#define IDC_FORMATGSICQ 1009
#define IDC_INCHIDDEN 1011

/* The files' code page: a label and its drop-down list. */
#define IDC_FILECODEPAGE_LABEL 1016
#define IDC_FILECODEPAGE 1017

#endif
