// The labels of one loading, each text stored once: two labels of the
// trees of one loading are the same text exactly when they are the same
// pointer, so the merge compares pointers.
#ifndef ZIROZEV_LABELS_H
#define ZIROZEV_LABELS_H

#include "arena.h"

#include <cstddef>
#include <cstdint>

struct S_MAGASIN_LABELS;

// The labels that a thread met last, in front of the shared store; one per
// thread that parses, never shared. Each entry keeps its label's first
// bytes beside it, on its own cache line: a label no longer than them is
// told from another without reading the store.
struct S_CACHE_LABELS {
    static constexpr size_t OCTETS_EN_TETE = 48;
    struct alignas(64) S_ENTREE {
        const char* texte;
        uint32_t empreinte;
        uint32_t longueur;
        char tete[OCTETS_EN_TETE];
    } entrees[8192];
};

// A new, empty store; throws std::bad_alloc.
S_MAGASIN_LABELS* cree_magasin_labels();
// The one copy of the longueur bytes of texte in the store (which may be
// used by several threads at once; the cache is the calling thread's own).
// Throws std::bad_alloc when the heap is exhausted.
const char* label_unique(S_MAGASIN_LABELS* magasin, S_CACHE_LABELS* cache, const char* texte,
                             size_t longueur);
// Frees the store; its texts go into the arena preneur, which then holds
// them as long as it lives (null: they are freed too).
void detruit_magasin_labels(S_MAGASIN_LABELS* magasin, S_ARENE_ROD* preneur);

#endif
