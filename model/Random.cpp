/*
 * Holds the state behind every draw: the default generator, the optional installed source and the
 * flag that asks for clock seeding.
 */
#include "Random.h"

#include <ctime>

namespace varto {

bool g_bSeedRandom = true;

namespace detail {
CLcgSource g_defaultSource;
CDrawSource* g_source = nullptr;

void SeedFromClock() {
    Srand(static_cast<std::uint32_t>(std::time(nullptr)));
}
} // namespace detail

void Srand(std::uint32_t seed) {
    detail::g_defaultSource.Seed(seed);
    g_bSeedRandom = false;
}

std::uint32_t DrawState() {
    // Must precede the read, since seeding replaces the state returned here.
    if (g_bSeedRandom)
        detail::SeedFromClock();
    return detail::g_defaultSource.State();
}

CDrawSource* SetDrawSource(CDrawSource* source) {
    CDrawSource* previous = detail::g_source;
    detail::g_source = source;
    return previous;
}

} // namespace varto
