#pragma once

#include <iterator>
#include <vector>

namespace pe_kv_host {

// A list read through `read`, which appends its entries to the vector that
// it is given, kept at its exact size: a design holds millions of short
// lists, and a list grown entry by entry allocates again at each doubling.
// The entries are read into a vector of the thread's own that keeps its
// memory from list to list.
template <class ENTRY, class READ>
std::vector<ENTRY> exact_list(READ&& read)
{
    thread_local std::vector<ENTRY> entries;
    entries.clear();
    read(entries);
    std::vector<ENTRY> list(std::make_move_iterator(entries.begin()),
                            std::make_move_iterator(entries.end()));
    entries.clear();
    return list;
}

} // namespace pe_kv_host
