// The memory of a report tree: large blocks from the heap (huge pages once
// the tree is large), carved out in order and released all at once.
#ifndef ZIROZEV_ARENA_H
#define ZIROZEV_ARENA_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct S_BLOC_ARENE;

// The blocks that the trees of one loading gave back once merged, for the
// arenas made after them: memory already touched, not given back to the
// system and asked of it again. It may also hold huge-page blocks that
// preparing threads mapped and faulted in ahead of the arenas growing by
// them, so that a parse does not stop to have the system zero its pages.
// Shared by the threads that parse and prepare; frees what it holds when
// it goes.
struct S_RESERVE_BLOCS {
    std::mutex verrou;
    S_BLOC_ARENE* libres = nullptr;  // under verrou
    // Huge-page blocks ready, at most avance of them; avance is set before
    // any arena or preparing thread uses the reserve, 0: none are prepared.
    uint32_t avance = 0;
    S_BLOC_ARENE* pages_pretes = nullptr;  // under verrou
    uint32_t nb_pages_pretes = 0;          // under verrou
    uint32_t pages_en_cours = 0;           // under verrou: being prepared
    // Under verrou: an arena has grown by a huge page, so large trees are
    // being built; until then nothing is prepared.
    bool pages_demandees = false;
    bool preparation_finie = false;  // under verrou
    std::condition_variable page_prise;  // an arena took a page or found none
    // Huge pages in a row whose fault took longer than their small pages
    // would have (a kernel that compacts memory first, a hypervisor that
    // backs each huge page anew); from two on, the blocks of a huge page's
    // size are mapped in small pages for the rest of the loading.
    std::atomic<uint32_t> pages_enormes_lentes{0};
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

// The size of a huge page.
constexpr size_t TAILLE_PAGE_ENORME = size_t(2) << 20;
// longueur bytes (a multiple of TAILLE_PAGE_ENORME) mapped on their own at
// a huge page's boundary, advised for huge pages: a page fault, and at the
// end a page to free, per 2 MiB. Null when the system refuses the mapping.
// The caller owns them and gives them back with demappe_pages_enormes.
void* mappe_pages_enormes(size_t longueur);
void demappe_pages_enormes(void* debut, size_t longueur);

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
// Prepares blocks of a huge page's size for the arenas that borrow the
// reserve, keeping avance of them ready once an arena has asked for one,
// until finit_preparation; the body of a preparing thread. Returns early when the
// system refuses a mapping: the arenas then map their own, as without it.
void prepare_pages(S_RESERVE_BLOCS* reserve);
// Ends every prepare_pages on the reserve (borrowed); the pages left ready
// go with the reserve.
void finit_preparation(S_RESERVE_BLOCS* reserve);
// Empties the arena as libere_arene does, its blocks of the usual size going
// to the reserve (borrowed) instead of the system.
void rend_blocs(S_RESERVE_BLOCS* reserve, S_ARENE_ROD* arene);

#endif
