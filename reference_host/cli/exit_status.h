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
    // Bad input: the command line or the design file, or an output that is
    // the design file itself. Nothing is written.
    EXIT_STATUS_BAD_INPUT = 2,
    // An element reported an internal error: the run stopped at it, with
    // nothing written, or with --keep-going the report records it.
    EXIT_STATUS_INTERNAL_ERROR = 3,
    // The report was written, but the VID-max scaling of a power overflowed:
    // the report records it, and its sums leave it out. An internal error
    // too is status 3.
    EXIT_STATUS_OVERFLOW = 4,
};

// What each status means, as --help (and from it the manual page) lists it.
struct EXIT_STATUS_MEANING
{
    EXIT_STATUS m_status;
    const char* m_meaning;
};

inline constexpr EXIT_STATUS_MEANING EXIT_STATUS_MEANINGS[] = {
    {EXIT_STATUS_SUCCESS, "The report was written, no element reported an internal error, and no "
                          "power overflowed in the VID-max scaling."},
    {EXIT_STATUS_FAILURE,
     "The host failed: the output cannot take the report (found before the design is read), the "
     "report could not be written, or the system refused a resource. A file at the output path "
     "is left as it was; a device or FIFO keeps what was written. A reader that left early (a "
     "broken pipe) gets no message."},
    {EXIT_STATUS_BAD_INPUT, "Bad input: the command line or the design, or an output that is the "
                            "design file itself. Nothing is written."},
    {EXIT_STATUS_INTERNAL_ERROR,
     "An element reported an internal error: the run stopped at the first, with nothing "
     "written, or with --keep-going the report records each."},
    {EXIT_STATUS_OVERFLOW, "The report was written, but the VID-max scaling of a power "
                           "overflowed: the report records it, and its sums leave it out. An "
                           "internal error too is status 3."},
};

} // namespace pe_kv_host
