#include "reference_host/cli/design_argument.h"

#include <cstdio>

#include "reference_host/design/design_loader.h"

namespace pe_kv_host {

std::string design_name(const std::string& argument)
{
    return argument == STANDARD_INPUT_ARGUMENT ? STANDARD_INPUT_NAME : argument;
}

DESIGN load_design_argument(const std::string& argument, const std::function<void()>& on_block)
{
    if (argument == STANDARD_INPUT_ARGUMENT) {
        return read_design(stdin, STANDARD_INPUT_NAME, on_block);
    }
    return load_design(argument, on_block);
}

} // namespace pe_kv_host
