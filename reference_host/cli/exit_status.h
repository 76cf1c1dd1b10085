#pragma once

namespace pe_kv_host {

// The exit statuses of pe-kv-host.
enum EXIT_STATUS : int
{
    // The report was written and no element reported an internal error.
    EXIT_STATUS_SUCCESS = 0,
    // The host itself failed: the output cannot take the report (found
    // before the design is read), the report could not be written, or the
    // system refused a resource, memory included. A file at the output
    // path is left as it was; a device or FIFO keeps what was written.
    EXIT_STATUS_FAILURE = 1,
    // Bad input: the command line or the design file. Nothing is written.
    EXIT_STATUS_BAD_INPUT = 2,
    // An element reported an internal error: the run stopped at it, with
    // nothing written, or with --keep-going the report records it.
    EXIT_STATUS_INTERNAL_ERROR = 3,
};

} // namespace pe_kv_host
