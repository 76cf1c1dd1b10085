#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "host/mem_initializer.h"

// This program links the host only: the plug-in is loaded and unloaded here,
// as the engine loads it.
namespace {

struct DL_CLOSE
{
    void operator()(void* handle) const { dlclose(handle); }
};

using LIBRARY = std::unique_ptr<void, DL_CLOSE>;

} // namespace

TEST(ModuleRegistration, LoadingRegistersFirstAndUnloadingReleases)
{
    EXPECT_EQ(MEM_INITIALIZER::registrations("PE_KV"), 0);
    LIBRARY library;
    {
        HOST_CALL_JOURNAL journal;
        library.reset(dlopen(PE_KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(library) << dlerror();
        // The registration is the only call into the host at load.
        EXPECT_EQ(journal.calls(), std::vector<HOST_CALL>{HOST_CALL::MEM_INITIALIZER_CONSTRUCTOR});
    }
    EXPECT_EQ(MEM_INITIALIZER::registrations("PE_KV"), 1);
    EXPECT_EQ(MEM_INITIALIZER::registered_modules(), std::vector<std::string>{"PE_KV"});
    EXPECT_NE(dlsym(library.get(), "_ZTV12PE_KV_VOSKA3"), nullptr);

    HOST_CALL_JOURNAL journal;
    library.reset();
    EXPECT_EQ(MEM_INITIALIZER::registrations("PE_KV"), 0);
    EXPECT_EQ(journal.calls(), std::vector<HOST_CALL>{HOST_CALL::MEM_INITIALIZER_DESTRUCTOR});
    // A second load registers again: nothing was left behind.
    library.reset(dlopen(PE_KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(library) << dlerror();
    EXPECT_EQ(MEM_INITIALIZER::registrations("PE_KV"), 1);
}
