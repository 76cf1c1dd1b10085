// Every way an element's construction, copy or operation can be interrupted:
// the Nth allocation fails (the program's replaced operator new), or the Nth
// call into the host throws (HOST_FAULT_INJECTION), for N = 1, 2, ... until
// the operation completes without reaching N; each once, and from N on. At
// every point the exception must leave the operation, no allocation may stay
// live, no partly built element may remain (every PE base that was completed
// is destroyed again), and the element must do the operation again as if
// nothing had happened.
//
// How many allocations an operation makes differs between compilers and
// standard libraries, so the loops run until the injection no longer fires,
// never to a fixed N. Under valgrind the replaced operator new is bypassed and
// no allocation fails unless valgrind runs with
// --soname-synonyms=somalloc=nouserintercepts. In the sanitizer build
// LeakSanitizer checks the same runs for leaks once more, at exit.
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"
#include "host/msg_debug_log.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/allocation_fault_injection.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

enum class OPERATION
{
    CONSTRUCTION,
    COPY,
    ANNOTATE_POWER,
    ANNOTATE_TOGGLE_RATE,
    ANNOTATE_TOGGLE_RATE_PORT_ATTR_MAP,
    SCALE_DYNAMIC_POWER_AT_VID_MAX,
    GET_VEXO_INFO,
};

const char* operation_name(OPERATION operation)
{
    switch (operation) {
    case OPERATION::CONSTRUCTION:
        return "construction";
    case OPERATION::COPY:
        return "copy";
    case OPERATION::ANNOTATE_POWER:
        return "annotate_power";
    case OPERATION::ANNOTATE_TOGGLE_RATE:
        return "annotate_toggle_rate";
    case OPERATION::ANNOTATE_TOGGLE_RATE_PORT_ATTR_MAP:
        return "annotate_toggle_rate_port_attr_map";
    case OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        return "scale_dynamic_power_at_vid_max";
    case OPERATION::GET_VEXO_INFO:
        return "get_vexo_info";
    }
    return "";
}

enum class FAULT
{
    ALLOCATION,
    HOST_CALL,
};

constexpr FAULT ALL_FAULTS[] = {FAULT::ALLOCATION, FAULT::HOST_CALL};
constexpr HOST_FAULT_MODE ALL_MODES[] = {HOST_FAULT_MODE::ONCE, HOST_FAULT_MODE::FROM_N_ON};

// Far beyond what any operation makes: reaching it means the loop does not end.
constexpr unsigned long long RUNAWAY_POINT = 100000;

// Paths longer than any small-string buffer, so that copying one allocates.
const std::string CHANNEL_PATH = "top/block_a/quad_b/pair_1/ch_0";
const std::string OUT_OF_RANGE_CHANNEL_PATH = "top/block_a/quad_b/pair_12/ch_0";
const std::string BAD_PORT_PATH = "top/block_a/quad_b/duv_port_7";

constexpr GRX_MICRO_TNODES_ENUM UNHANDLED_KIND = kind(1);
constexpr GRX_MICRO_TNODES_ENUM SCALED_RAIL = kind(8263);
constexpr GRX_MICRO_TNODES_ENUM MISSING_RAIL = kind(3030);

// An element class with its protected port-map walk opened up, so that the
// walk can be driven on its own.
template <class ELEMENT>
class PORT_MAP_WALKER : public ELEMENT
{
public:
    using ELEMENT::ELEMENT;
    void walk() { this->annotate_toggle_rate_port_attr_map(); }
};

// One block instance and what an operation reads and writes, built afresh for
// every fault point.
struct SCENE
{
    SCENE(ELEMENT_CLASS element_class, const std::string& path)
        : m_class(element_class), m_path(path), m_block(element_class, path)
    {}

    ELEMENT_CLASS m_class;
    std::string m_path;
    BLOCK m_block;
    // A parent of a foreign block, for a construction that is refused.
    std::unique_ptr<PE> m_foreign_parent;
    // The element that the operation runs on, or that the construction builds.
    std::unique_ptr<PE> m_element;
    std::unique_ptr<PE> m_copy;
    std::function<void()> m_walk;
    PE_VEXO_INFO_MAP m_report_info;
    PE_VEXO_VALUE_MAP m_values;
    bool m_result = false;
    double m_power = 0.0;
};

// One way through one operation of one class.
struct SCENARIO
{
    ELEMENT_CLASS m_class;
    OPERATION m_operation;
    std::string m_variant;
    std::string m_path;
    // Builds what the operation needs; never under an armed injection.
    std::function<void(SCENE&)> m_set_up;
    // The operation itself.
    std::function<void(SCENE&)> m_run;
    // Clears what the operation wrote, before it runs again.
    std::function<void(SCENE&)> m_reset;
    // What the operation wrote.
    std::function<std::string(const SCENE&)> m_describe;
    // The report text is built by safe_sprintf, which swallows whatever its
    // formatting throws: a failed allocation there changes the text of the
    // report instead of leaving as bad_alloc.
    bool m_formats_report = false;
};

std::string describe_element(const PE& element)
{
    std::ostringstream text;
    text << "category " << element.get_category() << ", model group " << element.get_model_group()
         << ", ippwrmod";
    for (const bool use_default_model : element.get_ippwrmod_calls()) {
        text << ' ' << use_default_model;
    }
    text << ", toggle rates";
    for (const PE_TOGGLE_RATE& rate : element.get_toggle_rates()) {
        text << ' ' << rate.m_port << '=' << rate.m_rate;
    }
    return text.str();
}

std::string describe_export(const SCENE& scene)
{
    std::ostringstream text;
    text << "result " << scene.m_result << ", entries";
    for (const auto& [key, value] : scene.m_report_info) {
        text << ' ' << key << '=' << value;
    }
    const std::map<std::string, float> values(scene.m_values.begin(), scene.m_values.end());
    text << ", values";
    for (const auto& [key, value] : values) {
        text << ' ' << key << '=' << value;
    }
    return text.str();
}

void set_up_sub_block(SCENE& scene, GRX_MICRO_TNODES_ENUM type)
{
    scene.m_element = scene.m_block.sub_block(type);
}

// Three ports below the element, each with its clock frequency attribute set
// on the block's top level; `empty_second` leaves the second one empty.
void set_up_port_map(SCENE& scene, PE& element, bool empty_second)
{
    scene.m_block.add_port_attr_map(
        element, element.get_type(),
        {{kind(30001), {kind(20001)}}, {kind(30002), {kind(20002)}}, {kind(30003), {kind(20003)}}});
    scene.m_block.top().set_attribute_value(kind(20001), "156.25 MHz");
    scene.m_block.top().set_attribute_value(kind(20002), empty_second ? "" : "1.5 GHz");
    scene.m_block.top().set_attribute_value(kind(20003), "100");
}

void set_up_walker(SCENE& scene, bool empty_second)
{
    const GRX_MICRO_TNODES_ENUM type = info(scene.m_class).m_exporting_kind;
    const GRX_DAG_NODE node = scene.m_block.graph().add_child(scene.m_block.top_node(), type);
    PE* const parent = &scene.m_block.top();
    switch (scene.m_class) {
    case ELEMENT_CLASS::VOSKA3: {
        auto walker =
            std::make_unique<PORT_MAP_WALKER<PE_KV_VOSKA3>>(1, type, node, parent, scene.m_path);
        scene.m_walk = [walker = walker.get()] { walker->walk(); };
        scene.m_element = std::move(walker);
        break;
    }
    case ELEMENT_CLASS::ZEB: {
        auto walker = std::make_unique<PORT_MAP_WALKER<PE_KV_ZEB>>(1, type, node, parent);
        scene.m_walk = [walker = walker.get()] { walker->walk(); };
        scene.m_element = std::move(walker);
        break;
    }
    case ELEMENT_CLASS::DUV: {
        auto walker =
            std::make_unique<PORT_MAP_WALKER<PE_KV_DUV>>(1, type, node, parent, scene.m_path);
        scene.m_walk = [walker = walker.get()] { walker->walk(); };
        scene.m_element = std::move(walker);
        break;
    }
    }
    set_up_port_map(scene, *scene.m_element, empty_second);
}

// A used element of the class's exporting kind, with everything its export
// reads, and a caller's maps that already hold entries.
void set_up_export(SCENE& scene, const char* power_mode_csr, const char* power_mode)
{
    PE& top = scene.m_block.top();
    top.set_attribute_value("powermode_ac_csr", power_mode_csr);
    top.set_attribute_value("bti_protected", "FALSE");
    top.set_attribute_value("powermode_ac", power_mode);
    set_up_sub_block(scene, info(scene.m_class).m_exporting_kind);
    scene.m_element->set_global_heat_source(
        PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("heat_source_of_the_die_7"));
    scene.m_element->set_base_vexo_entries({{"base_key_of_the_element", "base_value"}});
    scene.m_element->set_base_vexo_values({{"base_number_of_the_element", 1.0F}});
}

void reset_export(SCENE& scene)
{
    scene.m_report_info = {{"ch_location", "99"}, {"caller_key_of_the_report", "caller_value"}};
    scene.m_values = {{"caller_number_of_the_report", 2.0F}};
    scene.m_result = false;
}

void set_up_scaling(SCENE& scene, bool with_rail)
{
    set_up_sub_block(scene, info(scene.m_class).m_exporting_kind);
    scene.m_element->set_vid_bin(true);
    scene.m_element->set_vid_max_voltage(900);
    if (with_rail) {
        scene.m_element->set_power_supply_voltage(SCALED_RAIL, 800);
    }
}

std::unique_ptr<PE> construct(const SCENE& scene, GRX_MICRO_TNODES_ENUM type, PE* parent)
{
    const GRX_DAG_NODE node = scene.m_block.top_node();
    return make_element(scene.m_class, 1, type, node, parent, scene.m_path);
}

// The scenarios of one class: the successful way through each operation, and
// the reports that each one can make.
std::vector<SCENARIO> scenarios_of(ELEMENT_CLASS element_class)
{
    const auto element = [](const SCENE& scene) { return describe_element(*scene.m_element); };
    const auto nothing_to_reset = [](SCENE&) {};
    const auto run_vexo = [](SCENE& scene) {
        const PE& exporter = *scene.m_element;
        scene.m_result = exporter.get_vexo_info(scene.m_report_info, scene.m_values);
    };
    const auto set_up_vexo = [](SCENE& scene) {
        set_up_export(scene, "AC_XCVR_CSR_ON", "ENABLED");
        reset_export(scene);
    };
    const auto run_scaling = [](GRX_MICRO_TNODES_ENUM rail) {
        return [rail](SCENE& scene) {
            const PE& scaler = *scene.m_element;
            scaler.scale_dynamic_power_at_vid_max(rail, scene.m_power);
        };
    };
    const auto reset_power = [](SCENE& scene) { scene.m_power = 10.0; };
    const auto power = [](const SCENE& scene) { return std::to_string(scene.m_power); };
    const auto clear_rates = [](SCENE& scene) { scene.m_element->clear_toggle_rates(); };

    std::vector<SCENARIO> scenarios = {
        {element_class, OPERATION::CONSTRUCTION, "accepted top level", CHANNEL_PATH, [](SCENE&) {},
         [](SCENE& scene) {
             scene.m_element =
                 construct(scene, info(scene.m_class).m_exporting_kind, &scene.m_block.top());
         },
         [](SCENE& scene) { scene.m_element.reset(); },
         [](const SCENE& scene) {
             return scene.m_element ? describe_element(*scene.m_element) : "none";
         }},
        {element_class, OPERATION::CONSTRUCTION, "refused top level", CHANNEL_PATH,
         [](SCENE& scene) {
             scene.m_foreign_parent =
                 std::make_unique<PE>(0, kind(4242), scene.m_block.top_node(), nullptr);
         },
         [](SCENE& scene) {
             scene.m_element = construct(scene, info(scene.m_class).m_exporting_kind,
                                         scene.m_foreign_parent.get());
         },
         [](SCENE& scene) { scene.m_element.reset(); },
         [](const SCENE& scene) { return scene.m_element ? "built" : "none"; }},
        {element_class, OPERATION::COPY, "copy", CHANNEL_PATH,
         [](SCENE& scene) {
             set_up_export(scene, "AC_XCVR_CSR_ON", "ENABLED");
             scene.m_element->set_category(41);
             reset_export(scene);
         },
         [](SCENE& scene) { scene.m_copy = copy_element(scene.m_class, *scene.m_element); },
         [](SCENE& scene) { scene.m_copy.reset(); },
         [](const SCENE& scene) {
             // The copy must export what its source does.
             if (!scene.m_copy) {
                 return std::string("none");
             }
             SCENE exported(scene.m_class, scene.m_path);
             reset_export(exported);
             exported.m_result =
                 scene.m_copy->get_vexo_info(exported.m_report_info, exported.m_values);
             return describe_element(*scene.m_copy) + "; " + describe_export(exported);
         }},
        {element_class, OPERATION::ANNOTATE_POWER, "top level", CHANNEL_PATH,
         [](SCENE& scene) {
             scene.m_element = construct(scene, info(scene.m_class).m_top_level, nullptr);
         },
         [](SCENE& scene) { scene.m_element->annotate_power(); }, nothing_to_reset, element},
        {element_class, OPERATION::ANNOTATE_POWER, "sub-block", CHANNEL_PATH,
         [](SCENE& scene) { set_up_sub_block(scene, info(scene.m_class).m_exporting_kind); },
         [](SCENE& scene) { scene.m_element->annotate_power(); }, nothing_to_reset,
         [](const SCENE& scene) {
             // Each run calls the IP power model once more: only the last call
             // is this run's.
             const std::vector<bool>& calls = scene.m_element->get_ippwrmod_calls();
             return std::to_string(scene.m_element->get_model_group()) + " " +
                    (calls.empty() ? "no ippwrmod" : std::to_string(calls.back()));
         }},
        {element_class, OPERATION::ANNOTATE_POWER, "unhandled kind", CHANNEL_PATH,
         [](SCENE& scene) { set_up_sub_block(scene, UNHANDLED_KIND); },
         [](SCENE& scene) { scene.m_element->annotate_power(); }, nothing_to_reset, element, true},
        {element_class, OPERATION::ANNOTATE_TOGGLE_RATE, "top level", CHANNEL_PATH,
         [](SCENE& scene) {
             scene.m_element = construct(scene, info(scene.m_class).m_top_level, nullptr);
         },
         [](SCENE& scene) { annotate_toggle_rate(scene.m_class, *scene.m_element); }, clear_rates,
         element},
        {element_class, OPERATION::ANNOTATE_TOGGLE_RATE, "sub-block", CHANNEL_PATH,
         [](SCENE& scene) {
             set_up_sub_block(scene, info(scene.m_class).m_exporting_kind);
             set_up_port_map(scene, *scene.m_element, false);
         },
         [](SCENE& scene) { annotate_toggle_rate(scene.m_class, *scene.m_element); }, clear_rates,
         element},
        {element_class, OPERATION::ANNOTATE_TOGGLE_RATE, "unhandled kind", CHANNEL_PATH,
         [](SCENE& scene) { set_up_sub_block(scene, UNHANDLED_KIND); },
         [](SCENE& scene) { annotate_toggle_rate(scene.m_class, *scene.m_element); }, clear_rates,
         element},
        {element_class, OPERATION::ANNOTATE_TOGGLE_RATE_PORT_ATTR_MAP, "three ports", CHANNEL_PATH,
         [](SCENE& scene) { set_up_walker(scene, false); }, [](SCENE& scene) { scene.m_walk(); },
         clear_rates, element},
        {element_class, OPERATION::ANNOTATE_TOGGLE_RATE_PORT_ATTR_MAP, "empty frequency",
         CHANNEL_PATH, [](SCENE& scene) { set_up_walker(scene, true); },
         [](SCENE& scene) { scene.m_walk(); }, clear_rates, element},
        {element_class, OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX, "scaled rail", CHANNEL_PATH,
         [reset_power](SCENE& scene) {
             set_up_scaling(scene, true);
             reset_power(scene);
         },
         run_scaling(SCALED_RAIL), reset_power, power},
        {element_class, OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX, "rail without voltage",
         CHANNEL_PATH,
         [reset_power](SCENE& scene) {
             set_up_scaling(scene, false);
             reset_power(scene);
         },
         run_scaling(MISSING_RAIL), reset_power, power},
        {element_class, OPERATION::GET_VEXO_INFO, "export", CHANNEL_PATH, set_up_vexo, run_vexo,
         reset_export, describe_export},
        {element_class, OPERATION::GET_VEXO_INFO, "unhandled kind", CHANNEL_PATH,
         [](SCENE& scene) {
             set_up_sub_block(scene, UNHANDLED_KIND);
             reset_export(scene);
         },
         run_vexo, reset_export, describe_export},
    };
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        scenarios.push_back({element_class, OPERATION::GET_VEXO_INFO, "powered off", CHANNEL_PATH,
                             [](SCENE& scene) {
                                 set_up_export(scene, "AC_XCVR_CSR_OFF", "ENABLED");
                                 reset_export(scene);
                             },
                             run_vexo, reset_export, describe_export});
        scenarios.push_back({element_class, OPERATION::GET_VEXO_INFO, "channel out of range",
                             OUT_OF_RANGE_CHANNEL_PATH, set_up_vexo, run_vexo, reset_export,
                             describe_export});
        break;
    case ELEMENT_CLASS::ZEB:
        scenarios.push_back({element_class, OPERATION::GET_VEXO_INFO, "disabled", CHANNEL_PATH,
                             [](SCENE& scene) {
                                 set_up_export(scene, "AC_XCVR_CSR_ON", "DISABLED");
                                 reset_export(scene);
                             },
                             run_vexo, reset_export, describe_export});
        break;
    case ELEMENT_CLASS::DUV:
        scenarios.push_back({element_class, OPERATION::GET_VEXO_INFO, "port out of range",
                             BAD_PORT_PATH, set_up_vexo, run_vexo, reset_export, describe_export});
        break;
    }
    return scenarios;
}

// How a run ended, as text: what it wrote, and the report it made if any.
std::string outcome(const SCENARIO& scenario, const SCENE& scene, const std::exception_ptr& failure)
{
    std::string text = scenario.m_describe(scene);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const MSG_INTERNAL_ERROR& report) {
            text += "; reported " + std::string(report.what());
        } catch (const std::exception& exception) {
            text += "; threw " + std::string(exception.what());
        }
    }
    return text;
}

std::exception_ptr run_caught(const SCENARIO& scenario, SCENE& scene)
{
    try {
        scenario.m_run(scene);
    } catch (...) {
        // Keeping the exception allocates nothing: it is examined once the
        // injection is disarmed.
        return std::current_exception();
    }
    return nullptr;
}

// The outcome of a run without faults, on a scene of its own.
std::string reference_outcome(const SCENARIO& scenario)
{
    SCENE scene(scenario.m_class, scenario.m_path);
    scenario.m_set_up(scene);
    const std::exception_ptr failure = run_caught(scenario, scene);
    const std::string text = outcome(scenario, scene, failure);
    MSG_DEBUG_LOG::take();
    return text;
}

template <class INJECTION>
std::exception_ptr run_injected(const SCENARIO& scenario, SCENE& scene, unsigned long long fail_at,
                                HOST_FAULT_MODE mode, bool& fired)
{
    INJECTION injection(fail_at, mode);
    std::exception_ptr failure = run_caught(scenario, scene);
    injection.disarm();
    fired = injection.fired();
    return failure;
}

// What left an operation.
struct CAUGHT
{
    enum KIND
    {
        NOTHING,
        REPORT,
        INJECTED_HOST_FAULT,
        BAD_ALLOC,
        OTHER,
    } m_kind = NOTHING;
    // For an injected host fault, the call that failed.
    HOST_CALL m_call{};
};

CAUGHT classify(const std::exception_ptr& failure)
{
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const MSG_INTERNAL_ERROR&) {
        return {CAUGHT::REPORT};
    } catch (const HOST_INJECTED_FAULT& fault) {
        return {CAUGHT::INJECTED_HOST_FAULT, fault.call()};
    } catch (const std::bad_alloc&) {
        return {CAUGHT::BAD_ALLOC};
    } catch (...) {
        return {CAUGHT::OTHER};
    }
}

// Runs the scenario once with the Nth allocation or host call failing and
// checks everything but the live allocations, which the caller counts around
// it. Returns whether the fault fired.
bool try_point(const SCENARIO& scenario, const std::string& reference, FAULT fault,
               HOST_FAULT_MODE mode, unsigned long long fail_at)
{
    constexpr std::size_t JOURNAL_CAPACITY = 4096;
    bool fired = false;
    bool constructor_failed = false;
    HOST_CALL_JOURNAL journal;
    // Recording must not allocate while allocations fail.
    journal.reserve(JOURNAL_CAPACITY);
    {
        SCENE scene(scenario.m_class, scenario.m_path);
        scenario.m_set_up(scene);
        std::exception_ptr failure =
            fault == FAULT::ALLOCATION
                ? run_injected<ALLOCATION_FAULT_INJECTION>(scenario, scene, fail_at, mode, fired)
                : run_injected<HOST_FAULT_INJECTION>(scenario, scene, fail_at, mode, fired);
        const CAUGHT caught = classify(failure);
        if (!fired) {
            // Past the last fault point: the operation runs as without faults.
            EXPECT_EQ(outcome(scenario, scene, failure), reference);
        } else if (failure == nullptr) {
            ADD_FAILURE() << "a fault was swallowed: the operation returned";
        } else if (caught.m_kind != (fault == FAULT::ALLOCATION ? CAUGHT::BAD_ALLOC
                                                                : CAUGHT::INJECTED_HOST_FAULT) &&
                   !(fault == FAULT::ALLOCATION && scenario.m_formats_report &&
                     caught.m_kind == CAUGHT::REPORT)) {
            ADD_FAILURE() << "the fault left the operation as another exception: "
                          << outcome(scenario, scene, failure);
        }
        if (fired && scenario.m_operation == OPERATION::CONSTRUCTION) {
            EXPECT_FALSE(scene.m_element) << "an element was built in spite of the fault";
        }
        if (fired && scenario.m_operation == OPERATION::COPY) {
            EXPECT_FALSE(scene.m_copy) << "a copy was built in spite of the fault";
        }
        // A fault in a PE constructor itself leaves no PE behind, though the
        // journal has recorded the call.
        constructor_failed = caught.m_kind == CAUGHT::INJECTED_HOST_FAULT &&
                             (caught.m_call == HOST_CALL::PE_CONSTRUCTOR ||
                              caught.m_call == HOST_CALL::PE_COPY_CONSTRUCTOR);
        failure = nullptr;

        // The element does the operation again as if nothing had happened.
        scenario.m_reset(scene);
        const std::exception_ptr again = run_caught(scenario, scene);
        EXPECT_EQ(outcome(scenario, scene, again), reference) << "run again after the fault";
    }
    // Every PE base that was completed has been destroyed with the scene.
    EXPECT_LT(journal.calls().size(), JOURNAL_CAPACITY);
    const std::size_t completed = journal.count(HOST_CALL::PE_CONSTRUCTOR) +
                                  journal.count(HOST_CALL::PE_COPY_CONSTRUCTOR) -
                                  (constructor_failed ? 1 : 0);
    EXPECT_EQ(journal.count(HOST_CALL::PE_DESTRUCTOR), completed)
        << "a partly built element remains";
    // The debug messages of unhandled kinds are the host's to keep; drop them
    // so that the live allocations compare.
    MSG_DEBUG_LOG::take();
    return fired;
}

// Failures recorded so far in the running test, to stop a loop at the point
// that failed rather than repeat the failure at every later one.
int failures_so_far()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Fault points that fired, per fault and mode.
using POINT_COUNTS = std::map<std::pair<FAULT, HOST_FAULT_MODE>, unsigned long long>;

POINT_COUNTS try_every_point(const SCENARIO& scenario)
{
    const std::string reference = reference_outcome(scenario);
    POINT_COUNTS counts;
    for (const FAULT fault : ALL_FAULTS) {
        for (const HOST_FAULT_MODE mode : ALL_MODES) {
            SCOPED_TRACE(std::string(fault == FAULT::ALLOCATION ? "allocation" : "host call") +
                         (mode == HOST_FAULT_MODE::ONCE ? " fails once" : " fails from N on"));
            unsigned long long fail_at = 1;
            for (;; ++fail_at) {
                SCOPED_TRACE("N = " + std::to_string(fail_at));
                const int failures_before = failures_so_far();
                const long long live_before = ALLOCATION_COUNTER::live();
                const bool fired = try_point(scenario, reference, fault, mode, fail_at);
                if (failures_so_far() != failures_before) {
                    // The failure's record is an allocation of its own.
                    break;
                }
                EXPECT_EQ(ALLOCATION_COUNTER::live(), live_before) << "allocations left live";
                if (!fired || fail_at == RUNAWAY_POINT) {
                    break;
                }
            }
            EXPECT_LT(fail_at, RUNAWAY_POINT) << "the operation never runs out of fault points";
            counts[{fault, mode}] = fail_at - 1;
        }
    }
    return counts;
}

class FaultInjectionTest : public ::testing::TestWithParam<OPERATION>
{};

} // namespace

TEST_P(FaultInjectionTest, EveryFaultPointLeavesNothingBehind)
{
    const OPERATION operation = GetParam();
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        const int failures_before = failures_so_far();
        POINT_COUNTS totals;
        std::string variants;
        for (const SCENARIO& scenario : scenarios_of(element_class)) {
            if (scenario.m_operation != operation) {
                continue;
            }
            SCOPED_TRACE(scenario.m_variant);
            const POINT_COUNTS counts = try_every_point(scenario);
            for (const auto& [key, count] : counts) {
                totals[key] += count;
            }
            variants += (variants.empty() ? "" : ", ") + scenario.m_variant;
        }
        std::printf("fault points %-12s %-34s allocation: %3llu once, %3llu from N on; "
                    "host call: %3llu once, %3llu from N on (%s)\n",
                    info(element_class).m_name, operation_name(operation),
                    totals[{FAULT::ALLOCATION, HOST_FAULT_MODE::ONCE}],
                    totals[{FAULT::ALLOCATION, HOST_FAULT_MODE::FROM_N_ON}],
                    totals[{FAULT::HOST_CALL, HOST_FAULT_MODE::ONCE}],
                    totals[{FAULT::HOST_CALL, HOST_FAULT_MODE::FROM_N_ON}], variants.c_str());
        if (failures_so_far() == failures_before) {
            for (const auto& [key, count] : totals) {
                EXPECT_GT(count, 0U) << "no fault fired: the injection reaches nothing";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultInjectionTest,
                         ::testing::Values(OPERATION::CONSTRUCTION, OPERATION::COPY,
                                           OPERATION::ANNOTATE_POWER,
                                           OPERATION::ANNOTATE_TOGGLE_RATE,
                                           OPERATION::ANNOTATE_TOGGLE_RATE_PORT_ATTR_MAP,
                                           OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX,
                                           OPERATION::GET_VEXO_INFO),
                         [](const ::testing::TestParamInfo<OPERATION>& param) {
                             std::string name;
                             for (const char* c = operation_name(param.param); *c != '\0'; ++c) {
                                 if (*c != '_') {
                                     name += *c;
                                 }
                             }
                             return name;
                         });
