// libFuzzer target: one load of report files, from their bytes to the load
// report, as the program does it.
//
// The input holds one to four report files (fuzz_campaign.h); they go
// through lit_fichiers_rod (header test, scanner, grammar, merge),
// affiche_rapport and detruit_rapport, four times: all in the calling
// thread, then so with one token per line instead of runs of leaf lines,
// then with worker threads, then with each file scanned in chunks of a few
// bytes by several threads. The tables must be the same bytes.
#include "arblod.h"
#include "fatal_errors.h"
#include "fuzz_campaign.h"
#include "loader.h"
#include "table_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

char SEPARATEUR_CELLULES[] = "\t";

// The table of one load with that many parsing threads and chunks of that
// size, as written on standard output.
std::string table(char** noms, T_ENTIER_POSITIF nb_fichiers, T_ENTIER_POSITIF nb_ouvriers,
                  uint64_t taille_morceau = S_REGLAGES_CHARGEMENT{}.taille_morceau, bool suites_de_feuilles = true)
{
    if (!std::freopen(chemin_de_sortie().c_str(), "w+", stdout))
        echec("cannot send standard output to", chemin_de_sortie());
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_ouvriers = nb_ouvriers;
    reglages.taille_morceau = taille_morceau;
    reglages.suites_de_feuilles = suites_de_feuilles;
    try {
        S_ARBRE_ROD rapport = lit_fichiers_rod(noms, nb_fichiers, reglages);
        affiche_rapport(rapport.racine.u_elt, SEPARATEUR_CELLULES, nb_fichiers, nb_ouvriers);
        detruit_rapport(&rapport);
    } catch (...) {
        // A run that ends early ends the same in both modes, after the same
        // messages.
        std::printf("status %d\n", ecrit_erreur_de_fin());
    }
    std::string octets;
    if (std::fflush(stdout) || std::fseek(stdout, 0, SEEK_SET))
        echec("cannot read back", chemin_de_sortie());
    char morceau[65536];
    size_t lus;
    while ((lus = std::fread(morceau, 1, sizeof morceau, stdout)) > 0)
        octets.append(morceau, lus);
    return octets;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cree_repertoire_de_campagne();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    char* noms[NB_FICHIERS_MAX];
    const uint32_t nb_fichiers = ecrit_campagne(donnees, taille, noms);
    // Parallel parsing must not change a byte of the table, nor chunks whose
    // boundaries fall anywhere (their size drawn from the input): two
    // threads for each file at least.
    const std::string un_ouvrier = table(noms, nb_fichiers, 1);
    if (un_ouvrier != table(noms, nb_fichiers, 1, S_REGLAGES_CHARGEMENT{}.taille_morceau, false))
        std::abort();
    if (un_ouvrier != table(noms, nb_fichiers, NB_FICHIERS_MAX))
        std::abort();
    const uint64_t taille_morceau = 1 + (taille ? donnees[taille / 2] % 97 : 0);
    if (un_ouvrier != table(noms, nb_fichiers, 2 * NB_FICHIERS_MAX, taille_morceau))
        std::abort();
    return 0;
}
