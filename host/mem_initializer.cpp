#include "host/mem_initializer.h"

#include <algorithm>
#include <utility>

#include "host/host_probe.h"

namespace {

// Registrations in order, one entry per live MEM_INITIALIZER. Built on first
// use, so a plug-in's static MEM_INITIALIZER can register however early it is
// built, and it outlives every plug-in unloaded before the host.
std::vector<std::string>& registry()
{
    static std::vector<std::string> s_registry;
    return s_registry;
}

} // namespace

MEM_INITIALIZER::MEM_INITIALIZER(const char* module) : m_module(module != nullptr ? module : "")
{
    HOST_PROBE::enter(HOST_CALL::MEM_INITIALIZER_CONSTRUCTOR);
    registry().push_back(m_module);
}

MEM_INITIALIZER::~MEM_INITIALIZER()
{
    HOST_PROBE::note(HOST_CALL::MEM_INITIALIZER_DESTRUCTOR);
    std::vector<std::string>& modules = registry();
    const auto last = std::find(modules.rbegin(), modules.rend(), m_module);
    if (last != modules.rend()) {
        modules.erase(std::next(last).base());
    }
}

int MEM_INITIALIZER::registrations(const std::string& module)
{
    const std::vector<std::string>& modules = registry();
    return static_cast<int>(std::count(modules.begin(), modules.end(), module));
}

std::vector<std::string> MEM_INITIALIZER::registered_modules()
{
    std::vector<std::string> modules;
    for (const std::string& module : registry()) {
        if (std::find(modules.begin(), modules.end(), module) == modules.end()) {
            modules.push_back(module);
        }
    }
    return modules;
}
