// Waiting without spinning: the window's events are dispatched as they come, and the thread
// sleeps in between.
#pragma once

#include <cstdint>

namespace varto {

// Dispatches the pending events; if there are none, sleeps until one comes, but no longer than
// `maxMs` milliseconds.
void WaitForEvents(std::uint32_t maxMs);

} // namespace varto
