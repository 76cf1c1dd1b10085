#include "reference_host/cli/design_argument.h"

#include <cstdio>

namespace pe_kv_host {

std::string design_name(const std::string& argument)
{
    return argument == STANDARD_INPUT_ARGUMENT ? STANDARD_INPUT_NAME : argument;
}

std::unique_ptr<DESIGN_FILE> open_design_argument(const std::string& argument)
{
    if (argument == STANDARD_INPUT_ARGUMENT) {
        return std::make_unique<DESIGN_FILE>(stdin, STANDARD_INPUT_NAME);
    }
    return std::make_unique<DESIGN_FILE>(argument);
}

} // namespace pe_kv_host
