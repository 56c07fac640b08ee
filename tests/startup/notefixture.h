// Builds a ".note.package" note from a JSON literal, the way the game's build does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t N> struct alignas(4) FixtureNote {
    std::uint32_t namesz;
    std::uint32_t descsz;
    std::uint32_t type;
    char name[4];
    std::array<char, (N + 3) / 4 * 4> desc;
};

template <std::size_t N> constexpr FixtureNote<N> makeFixtureNote(const char (&json)[N])
{
    FixtureNote<N> n {4, N, 0xcafe1a7e, {'F', 'D', 'O', '\0'}, {}};
    for (std::size_t i = 0; i < N; ++i)
        n.desc[i] = json[i];
    return n;
}
