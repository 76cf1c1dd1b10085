#pragma once

#include <string>
#include <vector>

#include "host/host_export.h"

// Registers a module with the engine's memory tracking for as long as the
// object lives. A plug-in holds one for its whole lifetime, made first at load
// and destroyed last at unload, so the registry shows which plug-ins are
// loaded. The registry is one for the process and locked: registrations may
// come and go, and be queried, on any thread.
class HOST_API MEM_INITIALIZER
{
public:
    explicit MEM_INITIALIZER(const char* module);
    ~MEM_INITIALIZER();
    MEM_INITIALIZER(const MEM_INITIALIZER&) = delete;
    MEM_INITIALIZER& operator=(const MEM_INITIALIZER&) = delete;

    const std::string& module() const noexcept { return m_module; }

    // How many live registrations `module` has.
    static int registrations(const std::string& module);
    // The modules with a live registration, each once, in the order in which
    // their registrations began (a module whose registrations all ended and
    // began again counts from the new beginning).
    static std::vector<std::string> registered_modules();

private:
    std::string m_module;
};
