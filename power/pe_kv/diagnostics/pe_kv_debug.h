#pragma once

#include "host/msg_d_level.h"

// Debug messages of the library, under its module tag. The host formats them
// printf-style and decides from `level` whether they are shown. Both return
// what the host's msg_local_vdebug returns: whether the message was shown.
bool pe_kv_debug(MSG_D_LEVEL level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A level-2 message with one text argument: every debug message of the
// element classes is one of these, announcing the report that follows it.
bool pe_kv_debug_level2(const char* format, const char* text);
