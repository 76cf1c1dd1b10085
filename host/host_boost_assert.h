// Every host header includes Boost through this one first. Boost declares its
// assertion handler without a visibility of its own; declaring it with
// default visibility in every host source keeps the host's handler exported
// (a single hidden reference would hide it). A plug-in defines its own,
// hidden handler, which its hidden definition keeps local whatever it
// includes.
#pragma once

#pragma GCC visibility push(default)
#include <boost/assert.hpp>
#pragma GCC visibility pop
