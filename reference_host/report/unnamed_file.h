#pragma once

#include <string>

#include "reference_host/report/file_descriptor.h"

namespace pe_kv_host {

// A temporary file for reading and writing in the folder that TMPDIR names
// (or /tmp), which has no name from the start, so that no way out of the
// run leaves it behind. A failure throws std::system_error saying that
// `what` cannot be set aside.
OWNED_FILE open_unnamed_file(const char* what);

// The message of a failure to set `what` aside, naming the folder (and
// TMPDIR, when it chose it).
std::string cannot_set_aside(const char* what);

} // namespace pe_kv_host
