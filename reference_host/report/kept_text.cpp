/*
 * Reads and compares texts that are either in memory or in a temporary file that several texts
 * share. piece() hides the difference from compare() and equals(), which go through a text set
 * aside 64 KiB at a time and stop at the first piece that differs, so their buffers stay small
 * however long the texts are.
 */
#include "reference_host/report/kept_text.h"

#include <algorithm>
#include <cstring>

#include "reference_host/report/long_texts.h"

namespace pe_kv_host {

namespace {

// The bytes read back at a time when texts set aside are compared.
constexpr std::size_t COMPARED_PIECE = 64 * 1024;

} // namespace

std::string KEPT_TEXT::text() const
{
    if (held()) {
        return m_held;
    }
    std::string text(m_size, '\0');
    m_file->read(m_offset, m_size, text.data());
    return text;
}

std::string_view KEPT_TEXT::piece(std::size_t from, std::size_t length, std::string& buffer) const
{
    // Cuts the last piece short: of 100000 bytes, the piece from 65536 has 34464. `from` must not
    // exceed m_size, or the subtraction wraps around.
    length = std::min(length, m_size - from);
    if (held()) {
        return std::string_view(m_held).substr(from, length);
    }
    buffer.resize(length);
    m_file->read(m_offset + from, length, buffer.data());
    return buffer;
}

int KEPT_TEXT::compare(const KEPT_TEXT& other) const
{
    if (held() && other.held()) {
        return m_held.compare(other.m_held);
    }
    std::string mine;
    std::string theirs;
    const std::size_t common = std::min(m_size, other.m_size);
    for (std::size_t from = 0; from < common; from += COMPARED_PIECE) {
        const std::size_t length = std::min(COMPARED_PIECE, common - from);
        // Each side needs its own buffer, since a piece read back is a view into it.
        const int order = piece(from, length, mine).compare(other.piece(from, length, theirs));
        if (order != 0) {
            return order;
        }
    }
    return m_size < other.m_size ? -1 : m_size > other.m_size ? 1 : 0;
}

bool KEPT_TEXT::equals(std::string_view text) const
{
    if (text.size() != m_size) {
        return false;
    }
    if (held()) {
        return m_held == text;
    }
    std::string buffer;
    for (std::size_t from = 0; from < m_size; from += COMPARED_PIECE) {
        if (piece(from, COMPARED_PIECE, buffer) != text.substr(from, COMPARED_PIECE)) {
            return false;
        }
    }
    return true;
}

} // namespace pe_kv_host
