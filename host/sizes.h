// The sizes and limits that more than one layer knows: the buffers a path
// or a message is written into, and what they hold. The stand-in's command
// line and the tests read them here too, so that each is written once.
#pragma once

constexpr unsigned ChooserPathSize = 1024;   // file-name buffer: 1023 characters and the NUL
