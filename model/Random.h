// The one source of random draws of the whole program.
//
// Every random choice (a chord's root, kind, inversion, voicing; the random settings of Generate)
// comes from one sequence of draws, so the order of the draws is part of the behaviour and one
// seed reproduces a whole exercise. Tests install a scripted source to feed exact numbers.
#pragma once

#include <cstdint>

namespace varto {

// Values 0..32767, like the C library's rand() on the platform the exercises were first made on.
class CDrawSource {
public:
    virtual ~CDrawSource() = default;
    virtual int Draw() = 0;
};

// That platform's C library generator, in our own code so that a seed gives the same exercise on
// every machine: x <- x * 214013 + 2531011 (mod 2^32), each draw (x >> 16) & 0x7FFF.
class CLcgSource final : public CDrawSource {
public:
    explicit CLcgSource(std::uint32_t seed = 1) : m_state(seed) {}
    void Seed(std::uint32_t seed) { m_state = seed; }
    std::uint32_t State() const { return m_state; }
    int Draw() override {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};

// Set at program start; the first draw of any kind seeds the default generator with the time
// and clears it, unless Srand has seeded it before.
extern bool g_bSeedRandom;

namespace detail {
extern CLcgSource g_defaultSource;
extern CDrawSource* g_source; // null: the default generator
void SeedFromClock();
} // namespace detail

// One draw from the installed source (the default generator unless a test installed another).
// Inline: a chord draw makes a dozen of them.
inline int Rand() {
    if (g_bSeedRandom) [[unlikely]]
        detail::SeedFromClock();
    return detail::g_source ? detail::g_source->Draw() : detail::g_defaultSource.Draw();
}

// Seeds the default generator (a seed the user gave) and clears the seeding flag.
void Srand(std::uint32_t seed);

// The seed that replays the default generator's draws from here on: Srand with it gives the
// draws that come next. Seeds from the clock first, as the next draw would, when nothing has
// seeded the generator yet. Draws nothing.
std::uint32_t DrawState();

// Installs a source for all later draws; nullptr puts the default generator back.
// Returns the source that was installed before.
CDrawSource* SetDrawSource(CDrawSource* source);

// Installs a source for the lifetime of the scope.
class CDrawSourceScope {
public:
    explicit CDrawSourceScope(CDrawSource& source) : m_previous(SetDrawSource(&source)) {}
    ~CDrawSourceScope() { SetDrawSource(m_previous); }
    CDrawSourceScope(const CDrawSourceScope&) = delete;
    CDrawSourceScope& operator=(const CDrawSourceScope&) = delete;

private:
    CDrawSource* m_previous;
};

} // namespace varto
