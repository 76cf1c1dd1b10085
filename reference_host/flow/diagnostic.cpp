#include "reference_host/flow/diagnostic.h"

namespace pe_kv_host {

void write_diagnostic(std::FILE* stream, std::string_view text) noexcept
{
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
        std::fflush(stream) != 0) {
        // The next message is tried afresh: a terminal may come back.
        std::clearerr(stream);
    }
}

} // namespace pe_kv_host
