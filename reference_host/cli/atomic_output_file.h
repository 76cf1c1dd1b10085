#pragma once

#include <cstdio>
#include <string>

namespace pe_kv_host {

// A file that appears at its path complete or not at all: it is written as a
// temporary file in the same folder and renamed over the path by commit().
// Destroyed without a commit, it removes the temporary file and leaves
// whatever was at the path untouched. Failures throw std::system_error.
class ATOMIC_OUTPUT_FILE
{
public:
    explicit ATOMIC_OUTPUT_FILE(std::string path);
    ATOMIC_OUTPUT_FILE(const ATOMIC_OUTPUT_FILE&) = delete;
    ATOMIC_OUTPUT_FILE& operator=(const ATOMIC_OUTPUT_FILE&) = delete;
    ~ATOMIC_OUTPUT_FILE();

    std::FILE* stream() const noexcept { return m_stream; }
    // Flushes the data to the disk and renames the file into place.
    void commit();

private:
    void discard() noexcept;

    std::string m_path;
    std::string m_temporary_path;
    std::FILE* m_stream = nullptr;
};

} // namespace pe_kv_host
