// The memory of a report tree: large blocks from the heap (huge pages once
// the tree is large), carved out in order and released all at once.
#ifndef ZIROZEV_ARENA_H
#define ZIROZEV_ARENA_H

#include <cstddef>
#include <mutex>

struct S_BLOC_ARENE;

// The blocks that the trees of one loading gave back once merged, for the
// arenas made after them: memory already touched, not given back to the
// system and asked of it again. Shared by the threads that parse; frees
// what it holds when it goes.
struct S_RESERVE_BLOCS {
    std::mutex verrou;
    S_BLOC_ARENE* libres = nullptr;  // under verrou
    S_RESERVE_BLOCS() = default;
    S_RESERVE_BLOCS(const S_RESERVE_BLOCS&) = delete;
    S_RESERVE_BLOCS& operator=(const S_RESERVE_BLOCS&) = delete;
    ~S_RESERVE_BLOCS();
};

// An empty arena holds no block; it holds no memory until the first
// allocation.
struct S_ARENE_ROD {
    S_BLOC_ARENE* blocs = nullptr;  // the block being carved first
    char* libre = nullptr;          // start of the free room of the first block
    char* fin = nullptr;            // end of the first block
    size_t nb_blocs = 0;            // blocks held: a large arena gets larger blocks
    // Where its new blocks come from first, borrowed; null: the heap only.
    S_RESERVE_BLOCS* reserve = nullptr;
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
// Empties the arena as libere_arene does, its blocks of the usual size going
// to the reserve (borrowed) instead of the system.
void rend_blocs(S_RESERVE_BLOCS* reserve, S_ARENE_ROD* arene);

#endif
