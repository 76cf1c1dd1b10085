#include "host/mem_initializer.h"

#include <algorithm>
#include <mutex>

#include "host/host_probe.h"

namespace {

// One module with live registrations.
struct REGISTERED_MODULE
{
    std::string m_module;
    int m_registrations;
};

// The modules with live registrations, in the order in which each one's
// registrations began; few, one per loaded plug-in. Plug-ins may be loaded
// and unloaded while other threads run, so the registry is locked.
struct REGISTRY
{
    std::mutex m_mutex;
    std::vector<REGISTERED_MODULE> m_modules;

    std::vector<REGISTERED_MODULE>::iterator find(const std::string& module)
    {
        return std::find_if(m_modules.begin(), m_modules.end(),
                            [&module](const REGISTERED_MODULE& registered) {
                                return registered.m_module == module;
                            });
    }
};

// Built on first use, so a plug-in's static MEM_INITIALIZER can register
// however early it is built, and it outlives every plug-in unloaded before
// the host.
REGISTRY& registry()
{
    static REGISTRY s_registry;
    return s_registry;
}

} // namespace

MEM_INITIALIZER::MEM_INITIALIZER(const char* module) : m_module(module != nullptr ? module : "")
{
    HOST_PROBE::enter(HOST_CALL::MEM_INITIALIZER_CONSTRUCTOR);
    REGISTRY& modules = registry();
    const std::lock_guard<std::mutex> lock(modules.m_mutex);
    const auto registered = modules.find(m_module);
    if (registered != modules.m_modules.end()) {
        ++registered->m_registrations;
    } else {
        modules.m_modules.push_back(REGISTERED_MODULE{m_module, 1});
    }
}

MEM_INITIALIZER::~MEM_INITIALIZER()
{
    HOST_PROBE::note(HOST_CALL::MEM_INITIALIZER_DESTRUCTOR);
    REGISTRY& modules = registry();
    const std::lock_guard<std::mutex> lock(modules.m_mutex);
    const auto registered = modules.find(m_module);
    if (registered != modules.m_modules.end() && --registered->m_registrations == 0) {
        modules.m_modules.erase(registered);
    }
}

int MEM_INITIALIZER::registrations(const std::string& module)
{
    REGISTRY& modules = registry();
    const std::lock_guard<std::mutex> lock(modules.m_mutex);
    const auto registered = modules.find(module);
    return registered != modules.m_modules.end() ? registered->m_registrations : 0;
}

std::vector<std::string> MEM_INITIALIZER::registered_modules()
{
    REGISTRY& modules = registry();
    const std::lock_guard<std::mutex> lock(modules.m_mutex);
    std::vector<std::string> names;
    names.reserve(modules.m_modules.size());
    for (const REGISTERED_MODULE& registered : modules.m_modules) {
        names.push_back(registered.m_module);
    }
    return names;
}
