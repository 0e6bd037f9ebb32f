#pragma once

#include <cstddef>
#include <cstdint>

// A small linear congruential generator for the benchmarks' sample mail:
// the same seed gives the same message on every machine.
class CSampleRandom
{
public:
    explicit CSampleRandom(std::uint64_t seed) : m_state(seed * kMultiplier + kIncrement) {}

    std::uint32_t Next()
    {
        m_state = m_state * kMultiplier + kIncrement;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    // A number from 0 to limit - 1.
    std::size_t Below(std::size_t limit) { return Next() % limit; }
    // One entry of list.
    template <std::size_t N>
    const char* Pick(const char* const (&list)[N])
    {
        return list[Below(N)];
    }

private:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
    static constexpr std::uint64_t kIncrement = 1442695040888963407ull;

    std::uint64_t m_state;
};
