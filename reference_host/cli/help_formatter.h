#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace pe_kv_host {

// Lays --help out as people read it on an 80-column terminal and as help2man
// reads it for the manual page: the usage first, "-h, --help" in the GNU
// way, arguments by name alone, every description wrapped and at least two
// blanks after its option (with one, help2man takes the line for an option
// without a description). The program has no subcommands.
class HELP_FORMATTER : public CLI::Formatter
{
public:
    // The width of the help's lines.
    static constexpr std::size_t WIDTH = 80;
    // The column of the options' descriptions.
    static constexpr std::size_t DESCRIPTION_COLUMN = 24;

    HELP_FORMATTER();

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_option(const CLI::Option* option, bool is_positional) const override;
    std::string make_option_name(const CLI::Option* option, bool is_positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
};

// A section after the options ("Exit status:"): each row's tag, two blanks,
// and its text wrapped under itself, as help2man reads a tagged paragraph.
std::string help_section(const std::string& heading,
                         const std::vector<std::pair<std::string, std::string>>& rows);

} // namespace pe_kv_host
