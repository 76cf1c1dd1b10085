// Several threads at once, each building and driving blocks of elements of its
// own through the library, as a host that runs different elements on
// different threads does. What the stand-in host records for a thread's
// elements (debug messages, host calls, injected faults, the elements'
// effects) must be what it records when that thread runs alone, whatever the
// others do meanwhile. Run under ThreadSanitizer by the tsan preset.
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"
#include "host/mem_initializer.h"
#include "host/msg_debug_log.h"
#include "host/msg_local_vdebug.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

constexpr int THREADS = 8;
constexpr int ROUNDS = 200;
constexpr int PORTS = 4;
constexpr GRX_MICRO_TNODES_ENUM SCALED_RAIL = kind(8263);
const char* const SHARED_MODULE = "HOST_THREADS_TEST_SHARED";

// A debug message as the elements make them, at level 2.
void debug_message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug("TEST", MSG_D_LEVEL_2, format, args);
    va_end(args);
}

// What one run of a scenario leaves: every host call from the first
// construction to the last destruction, the debug messages, the report of
// the element of an unhandled kind and what the operations wrote.
struct OUTCOME
{
    std::vector<HOST_CALL> m_calls;
    std::vector<MSG_DEBUG_MESSAGE> m_messages;
    std::string m_report;
    std::vector<PE_TOGGLE_RATE> m_rates;
    int m_model_group = 0;
    PE_VEXO_INFO_MAP m_report_info;
    double m_power = 0.0;

    bool operator==(const OUTCOME& other) const
    {
        return m_calls == other.m_calls && m_messages == other.m_messages &&
               m_report == other.m_report && m_rates == other.m_rates &&
               m_model_group == other.m_model_group && m_report_info == other.m_report_info &&
               m_power == other.m_power;
    }
};

std::string describe(const OUTCOME& outcome)
{
    std::ostringstream text;
    text << outcome.m_calls.size() << " host calls, " << outcome.m_messages.size()
         << " debug messages";
    for (const MSG_DEBUG_MESSAGE& message : outcome.m_messages) {
        text << " \"" << message.m_text << '"';
    }
    text << ", report \"" << outcome.m_report << "\", " << outcome.m_rates.size()
         << " toggle rates, model group " << outcome.m_model_group << ", "
         << outcome.m_report_info.size() << " report entries, power " << outcome.m_power;
    return text.str();
}

// The instance path that each class's report export reads, different for
// each thread.
std::string instance_path(ELEMENT_CLASS element_class, int thread)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return "top/u_xcvr_subsystem/u_voska3_bank_0/u_channel_pair_" +
               std::to_string(thread % 12) + "/u_channel_" + std::to_string(thread % 2);
    case ELEMENT_CLASS::ZEB:
        return "";
    case ELEMENT_CLASS::DUV:
        return "top/u_duv_subsystem/u_duv_port_" + std::to_string(thread % 4);
    }
    return "";
}

// Thread `thread`'s block: a class, ports, frequencies, voltages and an
// unhandled kind of its own, so that every record of one thread differs from
// every other thread's.
OUTCOME run_scenario(int thread)
{
    const ELEMENT_CLASS element_class = ALL_CLASSES[thread % 3];
    const GRX_MICRO_TNODES_ENUM exporting_kind = info(element_class).m_exporting_kind;
    OUTCOME outcome;
    HOST_CALL_JOURNAL journal;
    {
        BLOCK block(element_class, instance_path(element_class, thread));
        PE& top = block.top();
        top.set_attribute_value("powermode_ac_csr", "AC_XCVR_CSR_ON");
        top.set_attribute_value("bti_protected", "FALSE");
        top.set_attribute_value("powermode_ac", "ENABLED");
        const std::unique_ptr<PE> element = block.sub_block(exporting_kind);
        std::vector<PORT> ports;
        for (int port = 0; port < PORTS; ++port) {
            const int number = 100 * thread + port;
            ports.push_back(PORT{kind(30000 + number), {kind(20000 + number)}});
            top.set_attribute_value(kind(20000 + number), std::to_string(number) + ".5 MHz");
        }
        block.add_port_attr_map(*element, exporting_kind, ports);
        element->set_global_heat_source(
            PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("hs_thread_" + std::to_string(thread)));
        element->set_vid_bin(true);
        element->set_vid_max_voltage(900 + thread);
        element->set_power_supply_voltage(SCALED_RAIL, 800);
        const std::unique_ptr<PE> unhandled = block.sub_block(kind(1000 + thread));

        element->annotate_power();
        annotate_toggle_rate(element_class, *element);
        PE_VEXO_VALUE_MAP values;
        element->get_vexo_info(outcome.m_report_info, values);
        outcome.m_power = 10.0;
        element->scale_dynamic_power_at_vid_max(SCALED_RAIL, outcome.m_power);
        try {
            annotate_toggle_rate(element_class, *unhandled);
        } catch (const MSG_INTERNAL_ERROR& report) {
            outcome.m_report = report.what();
        }
        outcome.m_rates = element->get_toggle_rates();
        outcome.m_model_group = element->get_model_group();
    }
    outcome.m_calls = journal.calls();
    outcome.m_messages = MSG_DEBUG_LOG::take();
    return outcome;
}

// What an injected fault did to a run of the scenario.
struct FAULT
{
    bool m_thrown = false;
    HOST_CALL m_call{};
    unsigned long long m_ordinal = 0;
    unsigned long long m_counted = 0;
};

FAULT run_scenario_failing_at(int thread, unsigned long long fail_at)
{
    FAULT fault;
    HOST_FAULT_INJECTION injection(fail_at, HOST_FAULT_MODE::ONCE);
    try {
        run_scenario(thread);
    } catch (const HOST_INJECTED_FAULT& injected) {
        fault.m_thrown = true;
        fault.m_call = injected.call();
        fault.m_ordinal = injected.ordinal();
    }
    fault.m_counted = injection.calls();
    // A fault after the debug message leaves it behind.
    MSG_DEBUG_LOG::clear();
    return fault;
}

// Holds the threads back until all of them are ready, so that they run at
// the same time.
class START_GATE
{
public:
    explicit START_GATE(int waiting) : m_waiting(waiting) {}

    void arrive_and_wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_waiting == 0) {
            m_open.notify_all();
            return;
        }
        m_open.wait(lock, [this] { return m_waiting == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    int m_waiting;
};

// What went wrong on one thread, reported on the main thread.
struct THREAD_RESULT
{
    std::vector<std::string> m_mismatches;
    int m_rounds = 0;
};

void drive(int thread, const OUTCOME& alone, START_GATE& gate, THREAD_RESULT& result)
{
    const std::string own_module = "HOST_THREADS_TEST_" + std::to_string(thread);
    // The calls that an injection counts and can fail: destructors only note
    // themselves.
    std::vector<HOST_CALL> failing;
    for (const HOST_CALL call : alone.m_calls) {
        if (call != HOST_CALL::PE_DESTRUCTOR) {
            failing.push_back(call);
        }
    }
    const auto mismatch = [&result](int round, const std::string& what) {
        result.m_mismatches.push_back("round " + std::to_string(round) + ": " + what);
    };
    gate.arrive_and_wait();
    for (int round = 0; round < ROUNDS; ++round) {
        const MEM_INITIALIZER own(own_module.c_str());
        const MEM_INITIALIZER shared(SHARED_MODULE);
        if (MEM_INITIALIZER::registrations(own_module) != 1) {
            mismatch(round, "the thread's own module is not registered once");
        }
        const int shared_registrations = MEM_INITIALIZER::registrations(SHARED_MODULE);
        if (shared_registrations < 1 || shared_registrations > THREADS) {
            mismatch(round, "the shared module has " + std::to_string(shared_registrations) +
                                " registrations");
        }

        if (MSG_DEBUG_LOG::shows(MSG_D_LEVEL_2)) {
            mismatch(round, "messages of level 2 are shown at level " +
                                std::to_string(MSG_DEBUG_LOG::level()));
        }
        const OUTCOME outcome = run_scenario(thread);
        if (!(outcome == alone)) {
            mismatch(round, "recorded " + describe(outcome) + "; alone " + describe(alone));
        }

        // A different call of the thread's own fails in every round.
        const unsigned long long fail_at = 1 + (7 * thread + 3 * round) % failing.size();
        const FAULT fault = run_scenario_failing_at(thread, fail_at);
        if (!fault.m_thrown || fault.m_ordinal != fail_at || fault.m_counted != fail_at ||
            fault.m_call != failing[fail_at - 1]) {
            mismatch(round, "the fault at host call " + std::to_string(fail_at) +
                                (fault.m_thrown ? " came at " + std::to_string(fault.m_ordinal) +
                                                      " in " + host_call_name(fault.m_call)
                                                : " never came") +
                                ", " + std::to_string(fault.m_counted) + " calls counted");
        }
        ++result.m_rounds;
    }
}

} // namespace

TEST(HostThreads, JournalsInjectionsAndMessagesStayWithTheirThread)
{
    MSG_DEBUG_LOG::clear();
    MSG_DEBUG_LOG::set_level(1);
    PE top(0, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
    top.set_attribute_value("mode", "ON");
    HOST_CALL_JOURNAL journal;
    HOST_FAULT_INJECTION injection(1, HOST_FAULT_MODE::FROM_N_ON);
    injection.disarm();

    struct SEEN
    {
        std::vector<HOST_CALL> m_calls;
        bool m_second_injection_fired = false;
        std::vector<MSG_DEBUG_MESSAGE> m_messages;
        bool m_level_shown = false;
    } seen;
    std::thread worker([&top, &seen] {
        // A journal and an injection of its own, while the main thread has
        // both.
        HOST_CALL_JOURNAL own_journal;
        HOST_FAULT_INJECTION own_injection(2, HOST_FAULT_MODE::ONCE);
        top.get_attribute_value(std::string("mode"));
        try {
            top.get_type_str();
        } catch (const HOST_INJECTED_FAULT&) {
            seen.m_second_injection_fired = true;
        }
        debug_message("worker");
        seen.m_calls = own_journal.calls();
        seen.m_messages = MSG_DEBUG_LOG::take();
        seen.m_level_shown = MSG_DEBUG_LOG::shows(MSG_D_LEVEL_1);
    });
    worker.join();
    MSG_DEBUG_LOG::set_level(0);

    EXPECT_EQ(seen.m_calls,
              (std::vector<HOST_CALL>{HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_NAME,
                                      HOST_CALL::PE_GET_TYPE_STR, HOST_CALL::MSG_LOCAL_VDEBUG}));
    EXPECT_TRUE(seen.m_second_injection_fired);
    EXPECT_EQ(seen.m_messages, (std::vector<MSG_DEBUG_MESSAGE>{{"TEST", MSG_D_LEVEL_2, "worker"}}));
    EXPECT_TRUE(seen.m_level_shown);
    // The main thread's journal, injection and record saw none of it.
    EXPECT_TRUE(journal.calls().empty());
    EXPECT_EQ(injection.calls(), 0U);
    EXPECT_TRUE(MSG_DEBUG_LOG::messages().empty());
}

TEST(HostThreads, EachThreadRecordsExactlyWhatItWouldAlone)
{
    MSG_DEBUG_LOG::clear();
    std::vector<OUTCOME> alone;
    for (int thread = 0; thread < THREADS; ++thread) {
        alone.push_back(run_scenario(thread));
        SCOPED_TRACE(thread);
        // Each scenario records something of its own to compare.
        ASSERT_EQ(alone.back().m_messages.size(), 1U);
        EXPECT_NE(alone.back().m_messages.front().m_text.find(std::to_string(1000 + thread)),
                  std::string::npos);
        EXPECT_NE(alone.back().m_report.find("Unhandled"), std::string::npos);
        EXPECT_EQ(alone.back().m_rates.size(), static_cast<std::size_t>(PORTS));
        EXPECT_FALSE(alone.back().m_report_info.empty());
        EXPECT_GT(alone.back().m_power, 10.0);
        for (int other = 0; other < thread; ++other) {
            EXPECT_FALSE(alone[other] == alone.back()) << "thread " << other;
        }
    }

    START_GATE gate(THREADS + 1);
    std::vector<THREAD_RESULT> results(THREADS);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread) {
        threads.emplace_back(drive, thread, std::cref(alone[thread]), std::ref(gate),
                             std::ref(results[thread]));
    }
    // Meanwhile the level changes, between levels that never show the
    // elements' messages of level 2.
    gate.arrive_and_wait();
    std::atomic<bool> done{false};
    std::thread level_setter([&done] {
        for (int level = 0; !done.load(); level = 1 - level) {
            MSG_DEBUG_LOG::set_level(level);
            std::this_thread::yield();
        }
        MSG_DEBUG_LOG::set_level(0);
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    done = true;
    level_setter.join();

    for (int thread = 0; thread < THREADS; ++thread) {
        SCOPED_TRACE(thread);
        EXPECT_EQ(results[thread].m_rounds, ROUNDS);
        EXPECT_TRUE(results[thread].m_mismatches.empty())
            << results[thread].m_mismatches.size()
            << " mismatches, the first: " << results[thread].m_mismatches.front();
    }
    EXPECT_EQ(MEM_INITIALIZER::registrations(SHARED_MODULE), 0);
    for (const std::string& module : MEM_INITIALIZER::registered_modules()) {
        EXPECT_EQ(module.find("HOST_THREADS_TEST"), std::string::npos) << module;
    }
    // The main thread's own record saw none of the threads' messages.
    EXPECT_TRUE(MSG_DEBUG_LOG::messages().empty());
}
