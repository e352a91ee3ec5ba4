// The alignment of two lists of elements told apart by a token (kind and
// label): the matches in order that a longest common subsequence gives,
// then the elements that moved.
#ifndef ZIROZEV_COMPARE_SEQUENCE_H
#define ZIROZEV_COMPARE_SEQUENCE_H

#include <cstdint>
#include <vector>

constexpr uint32_t AUCUN = UINT32_MAX;

// Lists whose table of common subsequences has at most this many cells are
// aligned exactly (dynamic programming, 2 bits a cell: 4 MiB); longer ones
// by unique common elements first (patience), then exactly between them.
constexpr uint64_t CELLULES_EXACTES_MAXIMUM = uint64_t(1) << 24;

// Memory that alignments keep from one list to the next.
struct S_ESPACE_ALIGNEMENT {
    std::vector<uint8_t> directions;
    std::vector<uint32_t> longueurs, longueurs_suivantes;
    std::vector<uint32_t> a_faire;  // ranges still to align, four numbers each
    std::vector<uint32_t> piles, precedents, ancres_a, ancres_b;
};

// How an element of b found its element of a.
enum class T_APPARIEMENT : uint8_t {
    aucun,     // none: new in b
    en_ordre,  // part of the common subsequence
    deplace,   // the same token elsewhere: moved
};

// For every element of b, the element of a it matches (correspondances[j],
// AUCUN for none) and how (appariements[j]). Equal tokens match: first as
// many in order as a longest common subsequence holds (equal prefixes and
// suffixes first; exact within CELLULES_EXACTES_MAXIMUM, else anchored on
// the tokens that each list holds once, in the longest increasing order of
// them), earlier elements before later ones when several choices are as
// long; then each element left in b with the first element left in a of
// its token, in order. Each element of a matches at most one of b.
void aligne_sequences(const uint64_t* a, uint32_t na, const uint64_t* b, uint32_t nb,
                      std::vector<uint32_t>& correspondances, std::vector<T_APPARIEMENT>& appariements,
                      S_ESPACE_ALIGNEMENT& espace);

#endif
