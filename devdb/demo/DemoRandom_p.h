#pragma once

#include <cstdint>
#include <initializer_list>

namespace r120::devdb::detail {

// The demo plant's own random source (SplitMix64): the same seed gives the
// same numbers on every machine and library version, which neither the
// standard distributions nor the system's sources promise.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A whole number in [lo, hi].
    int between(int lo, int hi)
    {
        const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<int>(((next() >> 32) * span) >> 32);
    }

    // A number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    bool chance(double p) { return unit() < p; }

    // An index into `weights`, each chosen in proportion to its weight.
    int pick(std::initializer_list<int> weights) { return pickFrom(weights); }

    template<typename Weights> int pickFrom(const Weights &weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = between(0, total - 1);
        int index = 0;
        for (int w : weights) {
            if (r < w)
                return index;
            r -= w;
            ++index;
        }
        return index - 1;
    }

private:
    std::uint64_t m_state;
};

} // namespace r120::devdb::detail
