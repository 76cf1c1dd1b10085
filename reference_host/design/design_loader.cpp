#include "reference_host/design/design_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "reference_host/design/design_error.h"
#include "reference_host/design/design_reader.h"

namespace pe_kv_host {

namespace {

DESIGN read_all(DESIGN_READER& reader, const std::function<void()>& on_block)
{
    DESIGN design;
    while (std::optional<DESIGN_BLOCK> block = reader.next_block()) {
        design.m_blocks.push_back(std::move(*block));
        if (on_block) {
            on_block();
        }
    }
    design.m_description = reader.description();
    design.m_units = reader.units();
    return design;
}

DESIGN_ERROR cannot_read(const std::string& name, int error)
{
    return DESIGN_ERROR(name, fmt::format("cannot read the design file: {}", std::strerror(error)));
}

} // namespace

DESIGN load_design(const std::string& path, const std::function<void()>& on_block)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw cannot_read(path, errno);
    }
    return read_design(file.get(), path, on_block);
}

DESIGN read_design(std::FILE* file, const std::string& name, const std::function<void()>& on_block)
{
    JSON_INPUT input(file);
    DESIGN_READER reader(input, name);
    try {
        return read_all(reader, on_block);
    } catch (const std::system_error& error) {
        throw cannot_read(name, error.code().value());
    }
}

DESIGN parse_design(std::string_view json, const std::string& file_name)
{
    JSON_INPUT input(json);
    DESIGN_READER reader(input, file_name);
    return read_all(reader, {});
}

} // namespace pe_kv_host
