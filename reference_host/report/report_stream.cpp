#include "reference_host/report/report_stream.h"

#include <algorithm>
#include <any>
#include <stdexcept>
#include <utility>

namespace pe_kv_host {

namespace {

// About what the JSON report writes of an element of a generated design.
constexpr std::size_t TEXT_PER_ELEMENT = 1024;

// A chunk's blocks as laid out apart: the text of the first m_blocks.
struct LAID_OUT
{
    REPORT_OUTPUT m_text;
    std::size_t m_blocks = 0;
};

// Somewhat more than the JSON report writes of `block`, which gives the
// longest text of the formats laid out apart: only whether a block is
// written apart or in turn depends on it, never what is written.
std::size_t text_estimate(const BLOCK_RECORDS& block)
{
    std::size_t bytes = 0;
    for (const ELEMENT_RECORD& element : block.m_elements) {
        bytes += TEXT_PER_ELEMENT + 2 * block.m_instance.size() +
                 (element.m_instance_path ? element.m_instance_path->size() : 0) +
                 128 * element.m_toggle_rates.size() + 256 * element.m_power.size();
        if (element.m_vexo) {
            for (const auto& [key, value] : element.m_vexo->m_base_entries) {
                bytes += 64 + key.size() + value.size();
            }
            for (const auto& [key, value] : element.m_vexo->m_element_entries) {
                bytes += 64 + key.size() + value.size();
            }
            bytes += 64 * element.m_vexo->m_values.size();
        }
        for (const DEBUG_RECORD& message : element.m_debug_messages) {
            bytes += 128 + message.m_module.size() + message.m_text.size();
        }
        if (element.m_internal_error) {
            const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
            bytes += 256 + error.m_module.size() + error.m_file.size() + error.m_message.size();
        }
    }
    return bytes;
}

} // namespace

REPORT_STREAM::REPORT_STREAM(REPORT_FORMAT format, REPORT_OUTPUT& output,
                             const REPORT_OPTIONS& options, std::size_t laid_out_limit)
    : m_format(format), m_output(output), m_options(options), m_builder(options),
      m_laid_out_limit(laid_out_limit)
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
        // A block laid out apart has its text from prepare(): the builder
        // only drops it.
        m_builder.set_block_sink([this](const BLOCK_RECORD& block) {
            const bool in_turn = m_in_turn.front();
            m_in_turn.pop_front();
            if (in_turn) {
                m_writer->block(block);
            }
        });
    } else {
        m_builder.set_block_sink([this](const BLOCK_RECORD& block) { m_writer->block(block); });
    }
}

void REPORT_STREAM::prepare(FLOW_CHUNK& chunk)
{
    if (!m_apart) {
        return;
    }
    auto laid_out = std::make_shared<LAID_OUT>();
    // Room for a JSON report's elements at once, rather than grown in steps.
    laid_out->m_text.reserve(std::min(chunk.m_element_count * TEXT_PER_ELEMENT, m_laid_out_limit));
    const std::unique_ptr<BLOCK_LAYOUT> layout = m_writer->layout_apart(laid_out->m_text);
    for (const BLOCK_RECORDS& block : chunk.m_blocks) {
        if (laid_out->m_text.text().size() + text_estimate(block) > m_laid_out_limit) {
            break;
        }
        layout->block(block);
        ++laid_out->m_blocks;
    }
    chunk.m_prepared = std::shared_ptr<const LAID_OUT>(std::move(laid_out));
}

void REPORT_STREAM::take(FLOW_CHUNK& chunk)
{
    if (!m_writer) {
        throw std::logic_error("a report stream's chunk before its start");
    }
    const LAID_OUT* const laid_out =
        m_apart ? std::any_cast<const std::shared_ptr<const LAID_OUT>&>(chunk.m_prepared).get()
                : nullptr;
    std::size_t index = 0;
    for (BLOCK_RECORDS& block : chunk.m_blocks) {
        if (m_apart) {
            m_in_turn.push_back(index >= laid_out->m_blocks);
        }
        // Hands the block before on: the last of the chunk before, which may
        // be written in turn, comes before this chunk's text laid out apart.
        m_builder.begin_block(std::move(block.m_instance), block.m_class, block.m_elements.size());
        if (index == 0 && m_apart) {
            m_writer->laid_out(laid_out->m_text.text());
        }
        for (ELEMENT_RECORD& record : block.m_elements) {
            m_builder.add(std::move(record));
        }
        ++index;
    }
    chunk.m_blocks.clear();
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
