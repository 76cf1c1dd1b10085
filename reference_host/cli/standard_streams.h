#pragma once

namespace pe_kv_host {

// Makes the standard streams safe to use whatever the caller left of them,
// before anything else opens a file. A closed standard input, output or
// error is held by a descriptor open for reading only, so that writing to
// it still fails as writing to a closed stream does, and no file that the
// run opens can take its number: the design opened as descriptor 2 would
// receive the diagnostics, the report opened as 2 would hold them. A pipe
// whose reader has gone fails the write (EPIPE) instead of ending the run
// by SIGPIPE, so that neither a diagnostic nor a report can stop it
// without its exit status.
void secure_standard_streams() noexcept;

} // namespace pe_kv_host
