// What a stream holds from where it stands to its end: the reports that the
// tests and the fuzz targets write go through a temporary file, as a report
// to a file does.
#pragma once

#include <cstdio>
#include <string>

namespace pe_kv_test {

inline std::string rest_of_stream(std::FILE* stream)
{
    std::string text;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        text.append(chunk, count);
    }
    return text;
}

} // namespace pe_kv_test
