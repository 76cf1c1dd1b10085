#include "reference_host/cli/help_formatter.h"

#include <algorithm>
#include <utility>

namespace pe_kv_host {

namespace {

// `text` broken into lines of `width` characters at most, at blanks, with
// `indent` blanks before each line but the first. CLI11 (2.1) and {fmt}
// wrap no text, and this is all that the help needs. A word longer than a
// line stands alone on its line.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent)
{
    std::string lines;
    std::size_t line_length = 0;
    for (std::size_t start = text.find_first_not_of(' '); start != std::string::npos;) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::size_t length = end - start;
        if (line_length != 0 && line_length + 1 + length > width) {
            lines += '\n' + std::string(indent, ' ');
            line_length = 0;
        } else if (line_length != 0) {
            lines += ' ';
            ++line_length;
        }
        lines.append(text, start, length);
        line_length += length;
        start = text.find_first_not_of(' ', end);
    }
    return lines;
}

} // namespace

HELP_FORMATTER::HELP_FORMATTER()
{
    label("Positionals", "Arguments");
    column_width(DESCRIPTION_COLUMN);
}

std::string HELP_FORMATTER::make_help(const CLI::App* app, std::string name,
                                      CLI::AppFormatMode mode) const
{
    return make_usage(app, std::move(name)) + "\n" + make_description(app) + make_positionals(app) +
           make_groups(app, mode) + "\n" + make_footer(app);
}

std::string HELP_FORMATTER::make_description(const CLI::App* app) const
{
    return wrapped(app->get_description(), WIDTH, 0) + "\n";
}

std::string HELP_FORMATTER::make_option(const CLI::Option* option, bool is_positional) const
{
    std::string line = "  " + make_option_name(option, is_positional) + make_option_opts(option);
    // Two blanks at least between an option and its description.
    if (line.size() + 2 > DESCRIPTION_COLUMN) {
        line += '\n';
        line.append(DESCRIPTION_COLUMN, ' ');
    } else {
        line.append(DESCRIPTION_COLUMN - line.size(), ' ');
    }
    return line +
           wrapped(make_option_desc(option), WIDTH - DESCRIPTION_COLUMN, DESCRIPTION_COLUMN) + "\n";
}

std::string HELP_FORMATTER::make_option_name(const CLI::Option* option, bool is_positional) const
{
    std::string names = CLI::Formatter::make_option_name(option, is_positional);
    for (std::size_t comma = names.find(','); comma != std::string::npos;
         comma = names.find(',', comma + 2)) {
        names.insert(comma + 1, " ");
    }
    return names;
}

std::string HELP_FORMATTER::make_option_opts(const CLI::Option* option) const
{
    // An argument's name says what it is; that it is required, the usage
    // line shows.
    return option->get_positional() ? std::string() : CLI::Formatter::make_option_opts(option);
}

std::string help_section(const std::string& heading,
                         const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string section = heading + ":\n";
    for (const auto& [tag, text] : rows) {
        const std::string start = "  " + tag + "  ";
        section += start + wrapped(text, HELP_FORMATTER::WIDTH - start.size(), start.size()) + "\n";
    }
    return section;
}

} // namespace pe_kv_host
