#pragma once

#include "host/host_boost_assert.h"

#include <boost/container/small_vector.hpp>

#include "host/grx_micro_tnodes_enum.h"

// A path of kinds through the graph, one kind per step down. Short paths are
// held in place, so building one allocates nothing.
using GRX_MICRO_TNODES_PATH = boost::container::small_vector<GRX_MICRO_TNODES_ENUM, 4>;
