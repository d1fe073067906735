// A draw source that hands out a scripted list of numbers, for tests that need to know exactly
// which numbers a chord draw or a settings draw sees.
#pragma once

#include "model/Random.h"

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace varto::test {

class CScriptedDraws final : public CDrawSource {
public:
    CScriptedDraws(std::initializer_list<int> values) : m_values(values) {}
    explicit CScriptedDraws(std::vector<int> values) : m_values(std::move(values)) {}

    int Draw() override {
        // Running out is a failure of the test, not a number: draws of 0 forever could keep a
        // voicing loop retrying endlessly, so the test is ended here.
        if (m_next >= m_values.size())
            throw std::runtime_error("the script of " + std::to_string(m_values.size()) +
                                     " draws ran out");
        return m_values[m_next++];
    }
    std::size_t Used() const { return m_next; }
    bool Exhausted() const { return m_next == m_values.size(); }

private:
    std::vector<int> m_values;
    std::size_t m_next = 0;
};

} // namespace varto::test
