// What a report writer puts out, through a real stream.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "reference_host/report/report_format.h"
#include "reference_host/report/report_output.h"
#include "tests/support/stream_text.h"

namespace pe_kv_host {

// The text that `write(REPORT_OUTPUT&)` writes, flushed through a temporary
// file as a report to a file is.
template <class WRITE>
std::string written(WRITE&& write)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::tmpfile(), &std::fclose);
    EXPECT_NE(stream, nullptr);
    if (!stream) {
        return {};
    }
    {
        REPORT_OUTPUT output(stream.get());
        write(output);
        output.flush();
    }
    std::rewind(stream.get());
    return pe_kv_test::rest_of_stream(stream.get());
}

// The report of `model` in `format`, its blocks written as the model holds
// them.
inline std::string written_report(const REPORT_MODEL& model, REPORT_FORMAT format,
                                  const REPORT_OPTIONS& options)
{
    return written(
        [&](REPORT_OUTPUT& output) { write_report(model, format, output, nullptr, options); });
}

} // namespace pe_kv_host
