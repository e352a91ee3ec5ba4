// libFuzzer target: one load of report files, from their bytes to the load
// report, as the program does it.
//
// The input holds one to four report files. A line that is exactly "----"
// (at the start of the input or after a newline, ended by its own newline)
// ends one file and starts the next; after the third such line the rest of
// the input is the fourth file. Each file is written into a scratch directory
// of the process, then the files go through lit_fichiers_rod (header test,
// scanner, grammar, merge), affiche_rapport and detruit_rapport, twice: all
// in the calling thread, then with worker threads. The two tables must be
// the same bytes.
#include "arblod.h"
#include "fatal_errors.h"
#include "loader.h"
#include "zirozev.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr T_ENTIER_POSITIF NB_FICHIERS_MAX = 4;
const char LIGNE_SEPARATRICE[] = "----\n";
constexpr size_t TAILLE_SEPARATRICE = sizeof LIGNE_SEPARATRICE - 1;
char SEPARATEUR_CELLULES[] = "\t";

std::string repertoire;
std::string chemins[NB_FICHIERS_MAX];
std::string chemin_sortie;

[[noreturn]] void echec(const char* quoi, const std::string& chemin)
{
    std::perror((std::string("zirozev_fuzz: ") + quoi + " " + chemin).c_str());
    std::abort();
}

void efface_repertoire()
{
    for (const std::string& chemin : chemins)
        unlink(chemin.c_str());
    unlink(chemin_sortie.c_str());
    rmdir(repertoire.c_str());
}

// A per-process directory, in memory when /dev/shm is there.
void cree_repertoire()
{
    const char* const tmpdir = std::getenv("TMPDIR");
    const std::string bases[] = {"/dev/shm", tmpdir && *tmpdir ? tmpdir : "/tmp"};
    for (const std::string& base : bases) {
        std::string modele = base + "/zirozev_fuzz.XXXXXX";
        if (mkdtemp(modele.data())) {
            repertoire = modele;
            break;
        }
    }
    if (repertoire.empty())
        echec("cannot create a scratch directory in", bases[1]);
    for (T_ENTIER_POSITIF i = 0; i < NB_FICHIERS_MAX; ++i)
        chemins[i] = repertoire + "/rod" + std::to_string(i);
    chemin_sortie = repertoire + "/table";
    std::atexit(efface_repertoire);
}

void ecrit_fichier(const std::string& chemin, const char* debut, const char* fin)
{
    FILE* fichier = std::fopen(chemin.c_str(), "wb");
    if (!fichier)
        echec("cannot create", chemin);
    if (std::fwrite(debut, 1, size_t(fin - debut), fichier) != size_t(fin - debut) || std::fclose(fichier))
        echec("cannot write", chemin);
}

// Where the first separator line of [debut, fin) starts, fin when there is none.
const char* cherche_separatrice(const char* debut, const char* fin)
{
    for (const char* ligne = debut;;) {
        const auto* trouve = static_cast<const char*>(
            memmem(ligne, size_t(fin - ligne), LIGNE_SEPARATRICE, TAILLE_SEPARATRICE));
        if (!trouve)
            return fin;
        if (trouve == debut || trouve[-1] == '\n')
            return trouve;
        ligne = trouve + 1;
    }
}

// The table of one load with that many parsing threads, as written on
// standard output.
std::string table(char** noms, T_ENTIER_POSITIF nb_fichiers, T_ENTIER_POSITIF nb_fils)
{
    if (!std::freopen(chemin_sortie.c_str(), "w+", stdout))
        echec("cannot send standard output to", chemin_sortie);
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_fils = nb_fils;
    try {
        S_ARBRE_ROD rapport = lit_fichiers_rod(noms, nb_fichiers, reglages);
        affiche_rapport(rapport.racine.u_elt, SEPARATEUR_CELLULES, nb_fichiers);
        detruit_rapport(&rapport);
    } catch (...) {
        // A run that ends early ends the same in both modes, after the same
        // messages.
        std::printf("status %d\n", ecrit_erreur_de_fin());
    }
    std::string octets;
    if (std::fflush(stdout) || std::fseek(stdout, 0, SEEK_SET))
        echec("cannot read back", chemin_sortie);
    char morceau[65536];
    size_t lus;
    while ((lus = std::fread(morceau, 1, sizeof morceau, stdout)) > 0)
        octets.append(morceau, lus);
    return octets;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cree_repertoire();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    char* noms[NB_FICHIERS_MAX];
    T_ENTIER_POSITIF nb_fichiers = 0;
    const char* debut = reinterpret_cast<const char*>(donnees);
    const char* const fin = debut + taille;
    for (;;) {
        const char* const fin_fichier = nb_fichiers + 1 < NB_FICHIERS_MAX ? cherche_separatrice(debut, fin) : fin;
        ecrit_fichier(chemins[nb_fichiers], debut, fin_fichier);
        noms[nb_fichiers] = chemins[nb_fichiers].data();
        ++nb_fichiers;
        if (fin_fichier == fin)
            break;
        debut = fin_fichier + TAILLE_SEPARATRICE;
    }

    // Parallel parsing must not change a byte of the table.
    if (table(noms, nb_fichiers, 1) != table(noms, nb_fichiers, NB_FICHIERS_MAX))
        std::abort();
    return 0;
}
