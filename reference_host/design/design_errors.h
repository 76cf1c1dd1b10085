#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "reference_host/design/design_error.h"

namespace pe_kv_host {

// Every design error of a design read to its end, in the order of the file,
// as far as they are kept: the first ones, and how many more there were.
// It is the first of them, for whoever needs only that one.
class DESIGN_ERRORS : public DESIGN_ERROR
{
public:
    // `errors` holds one at least. `more`: the errors found past them.
    // `rest_unread`: the last error lost the document's structure, so that
    // the rest of the file could not be read for more.
    DESIGN_ERRORS(std::vector<DESIGN_ERROR> errors, std::size_t more, bool rest_unread)
        : DESIGN_ERROR(errors.front()), m_errors(std::move(errors)), m_more(more),
          m_rest_unread(rest_unread)
    {}

    const std::vector<DESIGN_ERROR>& errors() const noexcept { return m_errors; }
    std::size_t more() const noexcept { return m_more; }
    bool rest_unread() const noexcept { return m_rest_unread; }

private:
    std::vector<DESIGN_ERROR> m_errors;
    std::size_t m_more;
    bool m_rest_unread;
};

} // namespace pe_kv_host
