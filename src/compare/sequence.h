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
    // The ambiguity analysis: the tokens of a window with their side (b:
    // 1), sorted, then those repeated on a side and held by both; per
    // element of a, whether its token is one; the suffix lengths at the
    // cells of those tokens.
    std::vector<uint64_t> jetons, repetes;
    std::vector<uint8_t> repete_a;
    std::vector<uint32_t> suffixes;
};

// Element i of a and element j of b.
struct S_PAIRE {
    uint32_t i, j;
};

// How an element of b found its element of a.
enum class T_APPARIEMENT : uint8_t {
    aucun,     // none: new in b
    en_ordre,  // part of the common subsequence
    deplace,   // the same token elsewhere: moved
};

// Tokens are under 2^63. For every element of b, the element of a it
// matches (correspondances[j], AUCUN for none) and how (appariements[j]).
// Equal tokens match: first as many in order as a longest common
// subsequence holds (equal prefixes and
// suffixes first; exact within CELLULES_EXACTES_MAXIMUM, else anchored on
// the tokens that each list holds once, in the longest increasing order of
// them), earlier elements before later ones when several choices are as
// long; then each element left in b with the first element left in a of
// its token, in order. Each element of a matches at most one of b.
//
// Where several alignments are as long, the choice is a guess: autres_paires
// gets, sorted, the pairs of equal tokens that the choice leaves apart and
// that another choice would match. Only a token repeated in a or in b has
// them: in each window aligned exactly (the whole lists within
// CELLULES_EXACTES_MAXIMUM, else the ranges between the anchors), a pair of
// a longest common subsequence of the window, found by the lengths of the
// common subsequences before it and after it; then, among the elements left
// over, any element of a with any element of b of a token that either side
// leaves over more than once.
void aligne_sequences(const uint64_t* a, uint32_t na, const uint64_t* b, uint32_t nb,
                      std::vector<uint32_t>& correspondances, std::vector<T_APPARIEMENT>& appariements,
                      std::vector<S_PAIRE>& autres_paires, S_ESPACE_ALIGNEMENT& espace);

#endif
