// The loading of zirozev-compare: every report file read as zirozev reads
// it, each run's tree merged into the union of the campaign (align.h) with
// its own times, and what became of each file.
#ifndef ZIROZEV_COMPARE_LOAD_H
#define ZIROZEV_COMPARE_LOAD_H

#include "compare/align.h"
#include "loader.h"

#include <cstdint>
#include <vector>

// Why a run is incomplete, or complet.
enum class T_ETAT_RUN : uint8_t {
    complet,
    non_ouvert,      // its file could not be opened
    sans_marque,  // the first file that opened has no "VEX_" in its first line
    non_lu,          // not read: the loading ended at such a file before it
    analyse_arretee, // its parse stopped on a syntax error or a stack overflow
    sans_ligne,      // read, but it gave no row
};

struct S_ETAT_RUN {
    T_ETAT_RUN etat = T_ETAT_RUN::complet;
    int erreur_ouverture = 0;  // non_ouvert: errno of the open
    uint64_t ligne_arret = 0;  // analyse_arretee: the line, 0 when it cannot be told
};

// The union of a campaign's runs and the labels it points to.
struct S_CAMPAGNE {
    S_UNION runs;
    std::vector<S_ETAT_RUN> etats;
    S_ARENE_ROD labels{};

    S_CAMPAGNE() = default;
    S_CAMPAGNE(const S_CAMPAGNE&) = delete;
    S_CAMPAGNE& operator=(const S_CAMPAGNE&) = delete;
    ~S_CAMPAGNE() { libere_arene(&labels); }
};

// Loads the report files of the runs into campagne. Run `squelette` (the
// first baseline run) gives the union its skeleton: the trees of the runs
// before it wait for it (the runs after it are merged as they come). Throws
// as charge_fichiers_rod does. With the loading's threads, the merges of the
// runs overlap (S_FLUX_DE_FUSION) and a run of OUVRIERS_D_UN_GRAND_RUN *
// temps_par_ouvrier own times or more is merged by a team, a thread per
// temps_par_ouvrier own times.
void charge_campagne(char** runs, uint32_t nb_runs, uint32_t squelette, const S_REGLAGES_CHARGEMENT& reglages,
                     S_CAMPAGNE& campagne, size_t temps_par_ouvrier = TEMPS_PAR_OUVRIER_DE_FUSION);

#endif
