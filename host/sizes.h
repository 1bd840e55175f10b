// The sizes and limits that more than one layer knows: the buffers a path
// or a message is written into, and what they hold. The stand-in's command
// line and the tests read them here too, so that each is written once.
#pragma once

#include <cstddef>

// The file dialogs' file-name buffer, and with it the longest path an
// import or an export takes: 1023 characters and the NUL.
constexpr unsigned ChooserPathSize = 1024;
// What a Browse button of the options page receives from the chooser: more
// than the dialogs hold, so that every path chosen fits.
constexpr unsigned BrowsedPathSize = 1040;
static_assert(BrowsedPathSize >= ChooserPathSize, "a chosen path always fits the Browse buffer");
// A path as the options page stores it: 259 characters and the NUL.
constexpr size_t OptionPathSize = 260;
constexpr size_t OptionPathChars = OptionPathSize - 1;

// The summary boxes of an import and of an export, the NUL included: the
// translated text is cut to fit.
constexpr size_t ImportSummarySize = 256;
constexpr size_t ExportSummarySize = 1024;
// The notice of the names that lost characters in a conversion, the NUL included.
constexpr size_t LostNamesNoticeSize = 256;
