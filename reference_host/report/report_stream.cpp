#include "reference_host/report/report_stream.h"

#include <any>
#include <stdexcept>
#include <utility>

namespace pe_kv_host {

namespace {

// About what the JSON report writes of an element of a generated design.
constexpr std::size_t TEXT_PER_ELEMENT = 1024;

} // namespace

REPORT_STREAM::REPORT_STREAM(REPORT_FORMAT format, REPORT_OUTPUT& output,
                             const REPORT_OPTIONS& options)
    : m_format(format), m_output(output), m_options(options), m_builder(options.m_top)
{}

void REPORT_STREAM::start(const DESIGN_UNITS& units)
{
    if (m_writer) {
        return;
    }
    m_writer = make_report_writer(m_format, m_output, m_options, units);
    REPORT_OUTPUT probe;
    m_apart = m_writer->layout_apart(probe) != nullptr;
    if (m_apart) {
        // The blocks' text comes from prepare(): the builder only drops them.
        m_builder.set_block_sink([](const BLOCK_RECORD&) {});
    } else {
        m_builder.set_block_sink([this](const BLOCK_RECORD& block) { m_writer->block(block); });
    }
}

void REPORT_STREAM::prepare(FLOW_CHUNK& chunk)
{
    if (!m_apart) {
        return;
    }
    auto text = std::make_shared<REPORT_OUTPUT>();
    // Room for a JSON report's elements at once, rather than grown in steps.
    text->reserve(chunk.m_element_count * TEXT_PER_ELEMENT);
    const std::unique_ptr<BLOCK_LAYOUT> layout = m_writer->layout_apart(*text);
    for (const BLOCK_RECORDS& block : chunk.m_blocks) {
        layout->block(block);
    }
    chunk.m_prepared = std::shared_ptr<const REPORT_OUTPUT>(std::move(text));
}

void REPORT_STREAM::take(FLOW_CHUNK& chunk)
{
    if (!m_writer) {
        throw std::logic_error("a report stream's chunk before its start");
    }
    for (BLOCK_RECORDS& block : chunk.m_blocks) {
        m_builder.begin_block(std::move(block.m_instance), block.m_class, block.m_elements.size());
        for (ELEMENT_RECORD& record : block.m_elements) {
            m_builder.add(std::move(record));
        }
    }
    chunk.m_blocks.clear();
    if (m_apart) {
        m_writer->laid_out(
            std::any_cast<const std::shared_ptr<const REPORT_OUTPUT>&>(chunk.m_prepared)->text());
    }
}

REPORT_MODEL REPORT_STREAM::finish(REPORT_HEADING heading)
{
    start(heading.m_units);
    m_builder.set_heading(std::move(heading));
    REPORT_MODEL model = m_builder.finish();
    m_writer->finish(model);
    m_output.flush();
    return model;
}

} // namespace pe_kv_host
