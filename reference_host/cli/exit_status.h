#pragma once

namespace pe_kv_host {

// The exit statuses of pe-kv-host.
enum EXIT_STATUS : int
{
    // The report was written and no element reported an internal error.
    EXIT_STATUS_SUCCESS = 0,
    // The host itself failed: the report could not be written, or the
    // system refused a resource. Nothing is left at the output path.
    EXIT_STATUS_FAILURE = 1,
    // Bad input: the command line or the design file. Nothing is written.
    EXIT_STATUS_BAD_INPUT = 2,
    // An element reported an internal error: the run stopped at it, with
    // nothing written, or with --keep-going the report records it.
    EXIT_STATUS_INTERNAL_ERROR = 3,
    // The report was written, but the VID-max scaling of a power overflowed:
    // the report records it, and its sums leave it out. An internal error
    // too is status 3.
    EXIT_STATUS_OVERFLOW = 4,
};

} // namespace pe_kv_host
