// The memory of a report tree: large blocks from the heap, carved out in
// order and released all at once.
#ifndef ZIROZEV_ARENA_H
#define ZIROZEV_ARENA_H

#include <cstddef>

struct S_BLOC_ARENE;

// An empty arena is all null; it holds no memory until the first
// allocation.
struct S_ARENE_ROD {
    S_BLOC_ARENE* blocs;  // the block being carved first
    char* libre;          // start of the free room of the first block
    char* fin;            // end of the first block
    size_t nb_blocs;      // blocks held: a large arena gets larger blocks
};

// Room for taille bytes aligned for any record, from the arena (borrows it).
// An exhausted heap throws std::bad_alloc: a parse in a worker thread must
// not end the process, so the caller decides what the failure does.
void* alloue_arene(S_ARENE_ROD* arene, size_t taille);
// A NUL-terminated copy of the longueur bytes of texte, in the arena.
char* copie_texte_arene(S_ARENE_ROD* arene, const char* texte, size_t longueur);
// Moves every block of donneur into preneur, leaving donneur empty: what
// was allocated in donneur now lives as long as preneur.
void adopte_arene(S_ARENE_ROD* preneur, S_ARENE_ROD* donneur);
// Releases every block; the arena is empty again.
void libere_arene(S_ARENE_ROD* arene);

#endif
