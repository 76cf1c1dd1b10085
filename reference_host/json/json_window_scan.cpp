/*
 * Walks the root object of a window once, front to back, to find the last place where the next
 * window may start. The walk goes member by member and, in an array member, element by element;
 * each step forward proves the part before it whole and moves the boundary. A failed step records
 * where and why it stopped and leaves the boundary where it was last kept.
 */
#include "reference_host/json/json_window_scan.h"

#include <algorithm>

#include "reference_host/json/json_window.h"

namespace pe_kv_host {

namespace {

using simdjson::SUCCESS;
using simdjson::ondemand::json_type;

// The walk of scan_window().
class WINDOW_SCAN
{
public:
    WINDOW_SCAN(simdjson::ondemand::document& document, const JSON_TEXT& text, JSON_RESUME resume)
    noexcept : m_document(document), m_text(text), m_resume(resume)
    {
        // With offset 0 this is the window's own start, the answer when the walk stops before it
        // has kept any place.
        m_result.m_boundary.m_resume = resume;
    }

    void run()
    {
        simdjson::ondemand::value root;
        simdjson::ondemand::object object;
        if (m_document.get_value().get(root) != SUCCESS ||
            root.get_object().get(object) != SUCCESS) {
            stop(m_text.input_begin(), JSON_EXPECTED::VALUE);
            return;
        }
        members(object);
    }

    JSON_WINDOW_SCAN m_result;

private:
    // Returns false for callers to pass on, and leaves the boundary alone; m_stop stays null when
    // the root is walked to its end.
    bool stop(const char* at, JSON_EXPECTED expected) noexcept
    {
        m_result.m_stop = at;
        m_result.m_expected = expected;
        return false;
    }

    void keep(JSON_RESUME resume, const char* at) noexcept
    {
        // The parser may stand in the bytes put in front of the input or past its end; clamping
        // keeps the offset from 0 to the input's length.
        m_result.m_boundary = JSON_BOUNDARY{
            resume,
            static_cast<std::size_t>(std::clamp(at, m_text.input_begin(), m_text.input_end()) -
                                     m_text.input_begin())};
    }

    bool members(simdjson::ondemand::object& object)
    {
        // A window that starts after a member or in an array starts with a
        // member of the stream's own.
        bool own = starts_with_own_member(m_resume);
        for (auto field_result : object) {
            simdjson::ondemand::field field;
            if (std::move(field_result).get(field) != SUCCESS) {
                const char* at = json_current(m_document, m_text);
                return stop(at, m_text.object_failure_at(at));
            }
            simdjson::ondemand::value value = field.value();
            // The stream's own member is no place to start from, so its name is not kept. Before
            // an element, though, its array holds the window's first elements and has to be
            // walked.
            if (own) {
                own = false;
                if (m_resume == JSON_RESUME::BEFORE_ELEMENT &&
                    !array_member(value, m_text.input_begin())) {
                    return false;
                }
                continue;
            }
            // The raw key starts after its opening quote, hence the 1. If the value turns out to
            // be cut short, the next window starts again at this name.
            keep(JSON_RESUME::BEFORE_MEMBER, field.key().raw() - 1);
            const char* at = value.raw_json_token().data();
            json_type type{};
            if (m_text.past_input(at) || value.type().get(type) != SUCCESS) {
                return stop(at, JSON_EXPECTED::VALUE);
            }
            if (type == json_type::array && !array_member(value, at)) {
                return false;
            }
            // Any other value is passed over by the step to the next member.
        }
        keep(JSON_RESUME::AFTER_ROOT, json_current(m_document, m_text));
        return true;
    }

    bool array_member(simdjson::ondemand::value& value, const char* at)
    {
        simdjson::ondemand::array array;
        if (value.get_array().get(array) != SUCCESS) {
            return stop(at, JSON_EXPECTED::VALUE);
        }
        for (auto element_result : array) {
            simdjson::ondemand::value element;
            if (std::move(element_result).get(element) != SUCCESS) {
                return stop(json_current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
            }
            const char* element_at = element.raw_json_token().data();
            // A window cut right after a comma has only whole elements, so the boundary moves to
            // its end and none is repeated.
            if (m_text.past_input(element_at)) {
                keep(JSON_RESUME::BEFORE_ELEMENT, element_at);
                return stop(element_at, JSON_EXPECTED::VALUE);
            }
            // The parser takes whatever follows a comma for an element, a
            // closing bracket too: no window may start there.
            json_type type{};
            if (element.type().get(type) != SUCCESS) {
                return stop(element_at, JSON_EXPECTED::VALUE);
            }
            // What comes before this element is whole, the element itself not yet: in 10,20,3 cut
            // at the end, the boundary stays at offset 6, since the 3 may go on as 35.
            keep(JSON_RESUME::BEFORE_ELEMENT, element_at);
        }
        keep(JSON_RESUME::AFTER_MEMBER, json_current(m_document, m_text));
        return true;
    }

    simdjson::ondemand::document& m_document;
    const JSON_TEXT& m_text;
    JSON_RESUME m_resume;
};

} // namespace

JSON_WINDOW_SCAN scan_window(simdjson::ondemand::document& document, const JSON_TEXT& text,
                             JSON_RESUME resume)
{
    WINDOW_SCAN scan(document, text, resume);
    scan.run();
    return scan.m_result;
}

} // namespace pe_kv_host
