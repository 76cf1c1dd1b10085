/*
 * Puts a design reader on top of a C file, opened here or lent by the caller, and passes each read
 * on to it. The reads go through reading(), which turns a std::system_error into a DESIGN_ERROR
 * that names the file.
 */
#include "reference_host/design/design_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "reference_host/design/design_error.h"

namespace pe_kv_host {

namespace {

DESIGN_ERROR cannot_read(const std::string& name, int error)
{
    return DESIGN_ERROR(name, fmt::format("cannot read the design file: {}", std::strerror(error)));
}

std::FILE* opened(const std::string& path)
{
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw cannot_read(path, errno);
    }
    return file;
}

} // namespace

// Members are built in the order of their declaration: the file is open before the input takes it,
// and the input and the name exist before the reader gets them.
DESIGN_FILE::DESIGN_FILE(const std::string& path)
    : m_owned(opened(path), &std::fclose), m_name(path), m_input(m_owned.get()),
      m_reader(m_input, m_name)
{}

// The owner is null, and a null unique_ptr never calls its deleter, so the caller's file stays
// open.
DESIGN_FILE::DESIGN_FILE(std::FILE* file, std::string name)
    : m_owned(nullptr, &std::fclose), m_name(std::move(name)), m_input(file),
      m_reader(m_input, m_name)
{}

template <class READ>
auto DESIGN_FILE::reading(READ&& read)
{
    try {
        return read();
    } catch (const std::system_error& error) {
        throw cannot_read(m_name, error.code().value());
    }
}

void DESIGN_FILE::read_head()
{
    reading([&] { m_reader.read_head(); });
}

std::optional<BLOCK_TEXT> DESIGN_FILE::next_block_text()
{
    return reading([&] { return m_reader.next_block_text(); });
}

std::optional<DESIGN_BLOCK> DESIGN_FILE::next_block()
{
    return reading([&] { return m_reader.next_block(); });
}

} // namespace pe_kv_host
