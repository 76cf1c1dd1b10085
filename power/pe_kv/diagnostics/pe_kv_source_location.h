#pragma once

// Where a report comes from. Code that the element classes share is handed
// its caller's location, so that its reports name the class's own source.
struct PE_KV_SOURCE_LOCATION
{
    const char* m_file;
    int m_line;
};

#define PE_KV_HERE (PE_KV_SOURCE_LOCATION{__FILE__, __LINE__})
