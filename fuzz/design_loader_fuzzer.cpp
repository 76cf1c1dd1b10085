// The reference host's design loader on any bytes, and the engine's flow and
// the reports on every small design that it accepts. Bad input must come
// back as a design error that names the file and a line within the text;
// the elements' internal errors are recorded with --keep-going, as the
// program does. The JSON report must be JSON, with one entry per element;
// the text report must hold no control character but its line breaks, and
// every other format must be written. Any other exception, a crash or a
// broken promise is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_loader.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"
#include "tests/support/stream_text.h"

namespace {

// The flow runs only on designs this small, so that a run stays short.
constexpr std::size_t FLOW_ELEMENT_LIMIT = 64;

std::string report_of(const pe_kv_host::REPORT_MODEL& model, pe_kv_host::REPORT_FORMAT format)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::tmpfile(), &std::fclose);
    fuzz_check(stream != nullptr, "a temporary file opens");
    pe_kv_host::REPORT_OPTIONS options;
    options.m_detail = true;
    pe_kv_host::write_report(model, format, stream.get(), nullptr, options);
    std::rewind(stream.get());
    return pe_kv_test::rest_of_stream(stream.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pe_kv_host::DESIGN design;
    try {
        design = pe_kv_host::parse_design(text, "fuzz.json");
    } catch (const pe_kv_host::DESIGN_ERROR& error) {
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        fuzz_check(error.file() == "fuzz.json", "a design error names the file", error.what());
        fuzz_check(!error.problem().empty(), "a design error says what is wrong", error.what());
        fuzz_check(error.line() >= 1 && error.line() <= lines + 1,
                   "a design error names a line of the text", error.what());
        return 0;
    } catch (const std::exception& error) {
        fuzz_failure(std::string("the loader threw something else than a design error: ") +
                     error.what());
    }
    if (design.element_count() > FLOW_ELEMENT_LIMIT) {
        return 0;
    }
    try {
        const pe_kv_host::REPORT_MODEL model = pe_kv_host::report_run(
            pe_kv_host::ENGINE_FLOW(pe_kv_host::ENGINE_FLOW::OPTIONS{true, nullptr}), design);
        fuzz_check(model.element_count() == design.element_count(),
                   "the run has a record of every element");
        const nlohmann::json report = nlohmann::json::parse(
            report_of(model, pe_kv_host::REPORT_FORMAT::JSON), nullptr, false);
        fuzz_check(!report.is_discarded(), "the report is JSON");
        fuzz_check(report["elements"].size() == design.element_count(),
                   "the report has an entry for every element");
        fuzz_check(report["internal_errors"] == model.internal_errors(),
                   "the report counts the internal errors");
        const std::string text = report_of(model, pe_kv_host::REPORT_FORMAT::TEXT);
        fuzz_check(std::none_of(text.begin(), text.end(),
                                [](char c) {
                                    const auto byte = static_cast<unsigned char>(c);
                                    return (byte < 0x20 && c != '\n') || byte == 0x7F;
                                }),
                   "the text report escapes every control character");
        fuzz_check(!report_of(model, pe_kv_host::REPORT_FORMAT::CSV).empty(),
                   "the CSV report is written");
        fuzz_check(!report_of(model, pe_kv_host::REPORT_FORMAT::HTML).empty(),
                   "the HTML report is written");
    } catch (const std::exception& error) {
        fuzz_failure(std::string("the flow threw something else than an internal error: ") +
                     error.what());
    }
    return 0;
}
