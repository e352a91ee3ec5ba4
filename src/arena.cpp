#include "arena.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

// Each block starts with this header; the room behind it is carved: records
// from its start up, texts from its end down.
struct S_BLOC_ARENE {
    S_BLOC_ARENE* suivant;
    uint8_t sorte;  // T_SORTE_BLOC: how the block was had, so how it goes
    alignas(std::max_align_t) char debut[1];
};

namespace {

// Large enough that a per-file tree of millions of elements takes few
// blocks, small enough that a tiny report file costs little.
constexpr size_t TAILLE_BLOC = 256 * 1024;
// A request larger than this gets a block of its own.
constexpr size_t GRANDE_DEMANDE = TAILLE_BLOC / 4;
constexpr size_t ALIGNEMENT = alignof(void*);
// An arena that already holds this many blocks grows by blocks of a huge
// page each, mapped on their own: a page fault, and at the end a page to
// free, per 2 MiB instead of per 4 KiB, for the arenas of large trees only.
constexpr size_t BLOCS_AVANT_PAGES_ENORMES = 16;
// A huge page whose fault takes longer than this came slower than its 512
// small pages would have: here those take about 0.75 ms, a huge page that
// the system has at hand 0.06 ms, one that a hypervisor must back anew or
// that the kernel must compact memory for 3 to 5 ms.
constexpr std::chrono::microseconds FAUTE_LENTE{1000};
// Slow huge pages in a row after which a loading maps small pages: one slow
// fault may be a thread that lost its processor.
constexpr uint32_t LENTES_AVANT_PETITES_PAGES = 2;

enum T_SORTE_BLOC : uint8_t {
    BLOC_USUEL,        // TAILLE_BLOC bytes of room from the heap: a reserve takes it
    BLOC_A_PART,       // from the heap, for one large request
    BLOC_PAGE_ENORME,  // a huge page's size, mapped on its own (in huge or small pages)
};

// longueur bytes mapped on their own at a huge page's boundary, with the
// advice given; null when the system refuses the mapping.
void* mappe_alignee(size_t longueur, int conseil)
{
    // Mapped with a huge page more, then trimmed to the boundary.
    const size_t reserve = longueur + TAILLE_PAGE_ENORME;
    void* zone = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zone == MAP_FAILED)
        return nullptr;
    const uintptr_t adresse = reinterpret_cast<uintptr_t>(zone);
    const uintptr_t alignee = (adresse + TAILLE_PAGE_ENORME - 1) & ~(TAILLE_PAGE_ENORME - 1);
    if (alignee > adresse)
        munmap(zone, alignee - adresse);
    if (adresse + reserve > alignee + longueur)
        munmap(reinterpret_cast<void*>(alignee + longueur), adresse + reserve - alignee - longueur);
    madvise(reinterpret_cast<void*>(alignee), longueur, conseil);
    return reinterpret_cast<void*>(alignee);
}

S_BLOC_ARENE* nouveau_bloc(size_t place, T_SORTE_BLOC sorte)
{
    auto* bloc = static_cast<S_BLOC_ARENE*>(std::malloc(offsetof(S_BLOC_ARENE, debut) + place));
    if (!bloc)
        throw std::bad_alloc();
    bloc->sorte = sorte;
    return bloc;
}

// A block of a huge page's size, its first page faulted in; null when the
// system refuses the mapping. In huge pages unless the reserve (borrowed,
// may be null) has found them slow; the fault of each huge page is timed
// for it. In small pages, the whole block is faulted in by one call.
S_BLOC_ARENE* bloc_page_enorme(S_RESERVE_BLOCS* reserve)
{
    const bool petites_pages = reserve && reserve->pages_enormes_lentes.load(std::memory_order_relaxed) >=
                                              LENTES_AVANT_PETITES_PAGES;
    auto* bloc = static_cast<S_BLOC_ARENE*>(
        mappe_alignee(TAILLE_PAGE_ENORME, petites_pages ? MADV_NOHUGEPAGE : MADV_HUGEPAGE));
    if (!bloc)
        return nullptr;
    if (petites_pages) {
        // Refused by a kernel older than 5.14: the pages then fault one by one.
        madvise(bloc, TAILLE_PAGE_ENORME, MADV_POPULATE_WRITE);
        bloc->sorte = BLOC_PAGE_ENORME;
        return bloc;
    }
    const auto debut = std::chrono::steady_clock::now();
    *reinterpret_cast<volatile uint8_t*>(&bloc->sorte) = BLOC_PAGE_ENORME;
    if (reserve) {
        if (std::chrono::steady_clock::now() - debut > FAUTE_LENTE)
            reserve->pages_enormes_lentes.fetch_add(1, std::memory_order_relaxed);
        else if (reserve->pages_enormes_lentes.load(std::memory_order_relaxed) < LENTES_AVANT_PETITES_PAGES)
            reserve->pages_enormes_lentes.store(0, std::memory_order_relaxed);
    }
    return bloc;
}

void libere_bloc(S_BLOC_ARENE* bloc)
{
    if (bloc->sorte == BLOC_PAGE_ENORME)
        demappe_pages_enormes(bloc, TAILLE_PAGE_ENORME);
    else
        std::free(bloc);
}

// A block of the usual size that the reserve holds; null when it holds none.
S_BLOC_ARENE* bloc_de_la_reserve(S_RESERVE_BLOCS* reserve)
{
    const std::lock_guard<std::mutex> garde(reserve->verrou);
    S_BLOC_ARENE* bloc = reserve->libres;
    if (bloc)
        reserve->libres = bloc->suivant;
    return bloc;
}

// A huge-page block that a preparing thread faulted in; null when none is
// ready. Wakes a preparer either way: a large tree is growing.
S_BLOC_ARENE* page_preparee(S_RESERVE_BLOCS* reserve)
{
    if (reserve->avance == 0)
        return nullptr;
    S_BLOC_ARENE* bloc;
    {
        const std::lock_guard<std::mutex> garde(reserve->verrou);
        bloc = reserve->pages_pretes;
        if (bloc) {
            reserve->pages_pretes = bloc->suivant;
            --reserve->nb_pages_pretes;
        }
        reserve->pages_demandees = true;
    }
    reserve->page_prise.notify_one();
    return bloc;
}

// The arena emptied, its reserve kept.
void vide(S_ARENE_ROD* arene)
{
    S_RESERVE_BLOCS* const reserve = arene->reserve;
    *arene = S_ARENE_ROD{};
    arene->reserve = reserve;
}

// A block of its own for a large request, linked behind the first block so
// that the free room of that one is kept.
char* bloc_a_part(S_ARENE_ROD* arene, size_t taille)
{
    S_BLOC_ARENE* bloc = nouveau_bloc(taille, BLOC_A_PART);
    ++arene->nb_blocs;
    if (arene->blocs) {
        bloc->suivant = arene->blocs->suivant;
        arene->blocs->suivant = bloc;
    } else {
        bloc->suivant = nullptr;
        arene->blocs = bloc;
        arene->libre = arene->fin = bloc->debut + taille;
    }
    return bloc->debut;
}

// A fresh first block; what was left of the previous one is given up.
void nouveau_premier_bloc(S_ARENE_ROD* arene)
{
    S_BLOC_ARENE* bloc = nullptr;
    if (arene->nb_blocs >= BLOCS_AVANT_PAGES_ENORMES) {
        bloc = arene->reserve ? page_preparee(arene->reserve) : nullptr;
        if (!bloc)
            bloc = bloc_page_enorme(arene->reserve);
    }
    const size_t place = bloc ? TAILLE_PAGE_ENORME - offsetof(S_BLOC_ARENE, debut) : TAILLE_BLOC;
    if (!bloc && arene->reserve)
        bloc = bloc_de_la_reserve(arene->reserve);
    if (!bloc)
        bloc = nouveau_bloc(TAILLE_BLOC, BLOC_USUEL);
    ++arene->nb_blocs;
    bloc->suivant = arene->blocs;
    arene->blocs = bloc;
    arene->libre = bloc->debut;
    arene->fin = bloc->debut + place;
}

}  // namespace

void* mappe_pages_enormes(size_t longueur)
{
    return mappe_alignee(longueur, MADV_HUGEPAGE);
}

void demappe_pages_enormes(void* debut, size_t longueur)
{
    munmap(debut, longueur);
}

void* alloue_arene(S_ARENE_ROD* arene, size_t taille)
{
    taille = (taille + ALIGNEMENT - 1) & ~(ALIGNEMENT - 1);
    if (taille > GRANDE_DEMANDE)
        return bloc_a_part(arene, taille);
    if (size_t(arene->fin - arene->libre) < taille)
        nouveau_premier_bloc(arene);
    void* place = arene->libre;
    arene->libre += taille;
    return place;
}

char* copie_texte_arene(S_ARENE_ROD* arene, const char* texte, size_t longueur)
{
    char* copie;
    if (longueur >= GRANDE_DEMANDE) {
        copie = bloc_a_part(arene, longueur + 1);
    } else {
        if (size_t(arene->fin - arene->libre) <= longueur)
            nouveau_premier_bloc(arene);
        arene->fin -= longueur + 1;
        copie = arene->fin;
    }
    std::memcpy(copie, texte, longueur);
    copie[longueur] = '\0';
    return copie;
}

void adopte_arene(S_ARENE_ROD* preneur, S_ARENE_ROD* donneur)
{
    if (!donneur->blocs)
        return;
    if (preneur->blocs) {
        // The donor's blocks go behind the taker's first one: the taker goes
        // on carving where it was.
        S_BLOC_ARENE* dernier = donneur->blocs;
        while (dernier->suivant)
            dernier = dernier->suivant;
        dernier->suivant = preneur->blocs->suivant;
        preneur->blocs->suivant = donneur->blocs;
        preneur->nb_blocs += donneur->nb_blocs;
    } else {
        S_RESERVE_BLOCS* const reserve = preneur->reserve;
        *preneur = *donneur;
        preneur->reserve = reserve;
    }
    vide(donneur);
}

void libere_arene(S_ARENE_ROD* arene)
{
    for (S_BLOC_ARENE* bloc = arene->blocs; bloc;) {
        S_BLOC_ARENE* suivant = bloc->suivant;
        libere_bloc(bloc);
        bloc = suivant;
    }
    vide(arene);
}

void rend_blocs(S_RESERVE_BLOCS* reserve, S_ARENE_ROD* arene)
{
    S_BLOC_ARENE* rendus = nullptr;
    S_BLOC_ARENE* dernier_rendu = nullptr;
    for (S_BLOC_ARENE* bloc = arene->blocs; bloc;) {
        S_BLOC_ARENE* suivant = bloc->suivant;
        if (bloc->sorte == BLOC_USUEL) {
            bloc->suivant = rendus;
            rendus = bloc;
            if (!dernier_rendu)
                dernier_rendu = bloc;
        } else {
            libere_bloc(bloc);
        }
        bloc = suivant;
    }
    vide(arene);
    if (!rendus)
        return;
    const std::lock_guard<std::mutex> garde(reserve->verrou);
    dernier_rendu->suivant = reserve->libres;
    reserve->libres = rendus;
}

void prepare_pages(S_RESERVE_BLOCS* reserve)
{
    constexpr size_t PAGE = 4096;
    std::unique_lock<std::mutex> verrou(reserve->verrou);
    for (;;) {
        reserve->page_prise.wait(verrou, [reserve] {
            return reserve->preparation_finie ||
                   (reserve->pages_demandees &&
                    reserve->nb_pages_pretes + reserve->pages_en_cours < reserve->avance);
        });
        if (reserve->preparation_finie)
            return;
        ++reserve->pages_en_cours;
        verrou.unlock();
        S_BLOC_ARENE* bloc = bloc_page_enorme(reserve);
        // One write per page makes sure the block is faulted in whole.
        if (bloc)
            for (size_t octet = PAGE; octet < TAILLE_PAGE_ENORME; octet += PAGE)
                reinterpret_cast<volatile char*>(bloc)[octet] = 0;
        verrou.lock();
        --reserve->pages_en_cours;
        if (!bloc)
            return;
        bloc->suivant = reserve->pages_pretes;
        reserve->pages_pretes = bloc;
        ++reserve->nb_pages_pretes;
    }
}

void finit_preparation(S_RESERVE_BLOCS* reserve)
{
    {
        const std::lock_guard<std::mutex> garde(reserve->verrou);
        reserve->preparation_finie = true;
    }
    reserve->page_prise.notify_all();
}

S_RESERVE_BLOCS::~S_RESERVE_BLOCS()
{
    for (S_BLOC_ARENE* liste : {libres, pages_pretes})
        for (S_BLOC_ARENE* bloc = liste; bloc;) {
            S_BLOC_ARENE* suivant = bloc->suivant;
            libere_bloc(bloc);
            bloc = suivant;
        }
}
