/*
 * Gives the "-" argument one meaning across commands: it names and opens an input, and identifies
 * the files behind the inputs so that an output can be checked against them.
 */
#include "reference_host/cli/design_argument.h"

#include <cstdio>

#include <unistd.h>

#include "reference_host/flow/diagnostic.h"
#include "reference_host/text/readable_text.h"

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

std::vector<struct stat> input_files(const std::vector<std::string>& arguments)
{
    std::vector<struct stat> files;
    for (const std::string& argument : arguments) {
        struct stat status
        {};
        // fstat() looks through a redirection: with "< a.json" the standard input yields the
        // status of a.json itself.
        const int found = argument == STANDARD_INPUT_ARGUMENT ? fstat(STDIN_FILENO, &status)
                                                              : stat(argument.c_str(), &status);
        // An argument whose status cannot be had is passed over without an error, as are pipes and
        // terminals, so the result may be shorter than `arguments`.
        if (found == 0 && S_ISREG(status.st_mode)) {
            files.push_back(status);
        }
    }
    return files;
}

void print_output_is_input(const char* program, const std::optional<std::string>& output,
                           std::string_view what)
{
    // False both for no --output and for "-", so that either is reported as the standard output,
    // without a path.
    const bool named = output && *output != STANDARD_INPUT_ARGUMENT;
    print_diagnostic(stderr, "{}: error: {}{} is {}\nTry '{} --help' for more information.\n",
                     program, named ? "--output: " : "the standard output",
                     named ? readable_text(*output) : std::string(), what, program);
}

} // namespace pe_kv_host
