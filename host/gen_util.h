#pragma once

#include <string>

#include "host/host_export.h"

// Reads `text` as strtol does in base 10: leading white space, an optional
// sign, then as many decimal digits as follow. Text without digits there
// reads as 0, characters after the digits are ignored, and a value beyond the
// range of int is clamped to INT_MIN or INT_MAX.
HOST_API int gen_atoi(const std::string& text);

// `value` written in `base` (2 to 36, digits beyond 9 in lower case), with a
// leading '-' for a negative value and no leading zeros. Another base is a
// host internal error (module "GEN").
HOST_API std::string gen_itoa(long long value, int base);
