#pragma once

#include <cstdarg>

#include "host/host_export.h"
#include "host/msg_d_level.h"

// The engine's debug message: formats `format` printf-style with `args`,
// records the text with its module and level in the calling thread's
// MSG_DEBUG_LOG, and writes "<module>: <text>" and a newline to standard error
// when the selected debug level includes `level`. The line is written in one
// piece, so that lines from several threads never mix. Returns whether the
// message was shown. `args` is used once and left for the caller to va_end.
HOST_API bool msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format,
                               va_list args);
