// The union of the runs of a campaign: one tree whose every element stands
// for the elements of the runs aligned with it, list by list (a scenario's
// start block, body and end block, a procedure's or WAITTIL's elements), by
// kind and label. The first run merged gives the skeleton; each later run's
// lists are aligned with the union's (sequence.h): matched elements take the
// run's cells, moved ones too, and the run's other elements are inserted
// where they stand in that run.
#ifndef ZIROZEV_COMPARE_ALIGN_H
#define ZIROZEV_COMPARE_ALIGN_H

#include "arblod.h"
#include "arena.h"
#include "compare/sequence.h"
#include "work_team.h"
#include "grammar_actions.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// A sequence of millions of entries that grows by blocks: no copy of the
// whole as it grows, no memory taken beyond the last block, and an index
// read at nearly the cost of a vector's. An entry is `largeur` records side
// by side; blocks of 4096 entries. The first blocks come from the heap, so
// that a small campaign costs little; a long sequence of narrow entries
// carves the next ones from mappings of huge pages (a page fault and, at the
// end, a page to free per 2 MiB instead of per 4 KiB). Wide entries (the
// cells of many runs) stay on small pages: places taken by a merge thread
// and left unused are then never backed, where a huge page would back them
// all. T is a plain record: its entries are not initialised.
template <typename T>
struct S_SUITE_PAR_BLOCS {
    static_assert(std::is_trivially_default_constructible<T>::value && std::is_trivially_destructible<T>::value,
                  "entries are raw memory");
    static constexpr size_t BITS_BLOC = 12;
    static constexpr size_t TAILLE_BLOC = size_t(1) << BITS_BLOC;
    // Entries are numbered in 32 bits.
    static constexpr size_t BLOCS_MAXIMUM = (size_t(UINT32_MAX) + 1) >> BITS_BLOC;
    static constexpr size_t BLOCS_DU_TAS = 16;
    // Blocks carved from one mapping, at least.
    static constexpr size_t BLOCS_PAR_ZONE = 8;
    // The widest entry whose blocks go on huge pages.
    static constexpr size_t ENTREE_MAX_SUR_PAGES_ENORMES = 32;

    explicit S_SUITE_PAR_BLOCS(size_t largeur_entree = 1) : largeur(largeur_entree) {}
    // From here on the list of blocks never moves: blocks may be added while
    // other threads read the entries before them.
    void fixe_les_blocs() { blocs.reserve(BLOCS_MAXIMUM); }

    std::vector<T*> blocs;
    size_t nombre = 0;
    size_t largeur;

    size_t size() const { return nombre; }
    // The records of entry i.
    T* entree(size_t i) { return &blocs[i >> BITS_BLOC][(i & (TAILLE_BLOC - 1)) * largeur]; }
    const T* entree(size_t i) const { return &blocs[i >> BITS_BLOC][(i & (TAILLE_BLOC - 1)) * largeur]; }
    T& operator[](size_t i) { return *entree(i); }
    const T& operator[](size_t i) const { return *entree(i); }
    void push_back(const T& valeur)
    {
        resize(nombre + 1);
        back() = valeur;
    }
    T& back() { return (*this)[nombre - 1]; }
    // n entries, those beyond the old size left for the caller to fill.
    void resize(size_t n)
    {
        while (blocs.size() * TAILLE_BLOC < n) {
            assert(blocs.size() < BLOCS_MAXIMUM);
            blocs.push_back(nouveau_bloc());
        }
        nombre = n;
    }

private:
    struct S_DEMAPPE {
        size_t longueur;
        void operator()(char* debut) const { demappe_pages_enormes(debut, longueur); }
    };

    T* nouveau_bloc()
    {
        const size_t octets = TAILLE_BLOC * largeur * sizeof(T);
        if (blocs.size() >= BLOCS_DU_TAS && largeur * sizeof(T) <= ENTREE_MAX_SUR_PAGES_ENORMES) {
            if (size_t(fin_zone - libre_zone) < octets) {
                const size_t longueur =
                    (BLOCS_PAR_ZONE * octets + TAILLE_PAGE_ENORME - 1) / TAILLE_PAGE_ENORME * TAILLE_PAGE_ENORME;
                if (zones.size() == zones.capacity())
                    zones.reserve(2 * zones.size() + 1);
                if (char* zone = static_cast<char*>(mappe_pages_enormes(longueur))) {
                    zones.emplace_back(zone, S_DEMAPPE{longueur});
                    libre_zone = zone;
                    fin_zone = zone + longueur;
                }
            }
            if (size_t(fin_zone - libre_zone) >= octets) {
                libre_zone += octets;
                return reinterpret_cast<T*>(libre_zone - octets);
            }
        }
        // From the heap: the first blocks, or when the mapping is refused.
        std::unique_ptr<T[]> bloc(new T[TAILLE_BLOC * largeur]);
        du_tas.push_back(std::move(bloc));
        return du_tas.back().get();
    }

    std::vector<std::unique_ptr<T[]>> du_tas;
    std::vector<std::unique_ptr<char, S_DEMAPPE>> zones;
    char* libre_zone = nullptr;  // the free room of the last zone: [libre_zone, fin_zone)
    char* fin_zone = nullptr;
};

// An element of the union.
struct S_NOEUD {
    const char* label;  // from the loading's store: same text, same pointer
    T_TYPE_ROD type : 8;
    uint32_t run_origine : 24;  // the run whose merge created it
    uint32_t suivant;   // the next element of its list, AUCUN at its end
    // Its lists (S_UNION::listes), 3 for a scenario, 1 for a procedure or a
    // WAITTIL; AUCUN for the others.
    uint32_t listes;
    // Its row's cells (S_UNION::cellules), AUCUN for containers.
    uint32_t ligne;
};

// What a run gives a row: the number of zirozev's table and, for SEND and
// MESSAGE, the element's own time (the number its line carries).
struct S_CELLULE {
    int32_t valeur;
    int32_t temps_propre;
};

// A row whose cell in run `run` could hold, under another pairing of that
// run's list as good as the one chosen, the number that the run gives row
// `autre` (whose cell may be empty: the row would then lack it). Rows by
// their cells (S_NOEUD::ligne). When the guess created one of the two rows,
// the runs merged after `run` meet it in the union's list and follow the
// guess: so does every one of them (suivants).
struct S_AMBIGUITE {
    uint32_t ligne;
    uint32_t run;
    uint32_t autre;
    bool suivants;
};

// Threads of a merge take places of nodes, lists and rows by thousands: a
// place left unused at the end of a merge belongs to no list and is never
// read.
struct S_UNION {
    uint32_t nb_runs = 0;
    S_SUITE_PAR_BLOCS<S_NOEUD> noeuds;
    // The first element of every list; list 0 is the top level.
    S_SUITE_PAR_BLOCS<uint32_t> listes;
    // Per row, nb_runs cells, and whether the run gave each.
    S_SUITE_PAR_BLOCS<S_CELLULE> cellules;
    S_SUITE_PAR_BLOCS<uint8_t> presents;
    // Per run, how many runs were merged before it (AUCUN: never merged);
    // set by the calling thread as each run's merge starts.
    std::vector<uint32_t> rang_de_fusion;
    uint32_t runs_fusionnes = 0;
    // Per run, the cells its merge filled (0: it gave no row).
    std::vector<uint64_t> cellules_remplies;
    // The rows paired by a guess among alignments as good, in no order.
    std::vector<S_AMBIGUITE> ambiguites;
};

// Runs a union holds at most: a node's run takes 24 bits.
constexpr uint32_t RUNS_MAX = uint32_t(1) << 24;

// An empty union of nb_runs runs (fewer than RUNS_MAX).
S_UNION cree_union(uint32_t nb_runs);

// How many runs were merged before the run that created the node.
inline uint32_t rang_origine(const S_UNION& campagne, const S_NOEUD& noeud)
{
    return campagne.rang_de_fusion[noeud.run_origine];
}

// The lists of an element: a scenario's start block, body and end block; a
// procedure's or WAITTIL's elements. Answers how many (0 to 3).
uint32_t listes_filles(const S_NOEUD& noeud);

// Own times of a run (its SEND and MESSAGE elements) per thread of its
// merge: for fewer, one more thread would cost more than it saves.
constexpr size_t TEMPS_PAR_OUVRIER_DE_FUSION = size_t(1) << 13;
// A run with own times for this many threads or more is merged by the team
// on its own; the merges of smaller runs overlap in a flow.
constexpr size_t OUVRIERS_D_UN_GRAND_RUN = 8;

// Merges the tree of run `run` (its elements hold their values in column
// run) with its own times (in the file's order) into the union: below the
// top level, by threads of equipe, one per temps_par_ouvrier own times; answers
// the cells it filled. Borrows the tree, the times and the team.
uint64_t fusionne_run(S_UNION& campagne, PU_ELTS_ROD racine, const std::vector<S_TEMPS_PROPRE>& temps_propres,
                      uint32_t run, S_EQUIPE& equipe, size_t temps_par_ouvrier);

// Runs merged in their order while earlier runs' merges go on in threads:
// a job of the team flux (borrowed), whose calling thread hands the runs
// over (ajoute_run, attend_les_runs) while its members merge (travaille).
// The top level of a run is aligned in the calling thread; the subtree of
// each of its elements is then merged by a thread once the earlier runs'
// merges into the same element of the union are done: the union is that of
// merging the runs one after the other. The calling thread merges ready
// subtrees itself while it waits, so that a team without members merges
// everything. At most runs_en_vol runs are in flight; a run of
// OUVRIERS_D_UN_GRAND_RUN * temps_par_ouvrier own times or more waits for
// them and is merged by fusionne_run with the team grande (borrowed).
class S_FLUX_DE_FUSION {
public:
    S_FLUX_DE_FUSION(S_UNION& campagne, uint32_t runs_en_vol, S_EQUIPE& flux, S_EQUIPE& grande,
                     size_t temps_par_ouvrier);
    ~S_FLUX_DE_FUSION();
    S_FLUX_DE_FUSION(const S_FLUX_DE_FUSION&) = delete;
    S_FLUX_DE_FUSION& operator=(const S_FLUX_DE_FUSION&) = delete;

    // In the calling thread: merges run `run`, taking its tree (arbre is
    // left empty; the tree is freed once merged) and its own times (moved
    // from when the merge outlives the call). Waits while runs_en_vol runs
    // are in flight; a failed member ends the wait (S_ARRET_EQUIPE).
    void ajoute_run(S_ARBRE_ROD& arbre, std::vector<S_TEMPS_PROPRE>& temps_propres, uint32_t run);
    // In the calling thread: waits until every run is merged.
    void attend_les_runs();
    // A member of the team: merges subtrees until the calling thread's
    // part is over.
    void travaille();
    // The cells that run `run` filled, once it is merged.
    uint64_t cellules_remplies(uint32_t run) const;

private:
    struct S_ETAT;
    std::unique_ptr<S_ETAT> etat;
};

// The cell of a row in a run; false when the run gave none.
inline bool cellule(const S_UNION& campagne, uint32_t ligne, uint32_t run, S_CELLULE* resultat)
{
    if (!campagne.presents.entree(ligne)[run])
        return false;
    *resultat = campagne.cellules.entree(ligne)[run];
    return true;
}

#endif
