/*
 * Splits an input at its separator lines and writes the pieces as files in a scratch directory.
 * The paths live in strings shared by the functions here: cree_repertoire_de_campagne sets them,
 * so it must run before ecrit_campagne and chemin_de_sortie. The same paths serve each input,
 * whose files overwrite those of the last.
 */
#include "fuzz_campaign.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char LIGNE_SEPARATRICE[] = "----\n";
constexpr size_t TAILLE_SEPARATRICE = sizeof LIGNE_SEPARATRICE - 1;

std::string repertoire;
std::string chemins[NB_FICHIERS_MAX];
std::string chemin_sortie;

void efface_repertoire()
{
    // rmdir takes only an empty directory, so the files go first; unlink merely fails on a path
    // that was never written.
    for (const std::string& chemin : chemins)
        unlink(chemin.c_str());
    unlink(chemin_sortie.c_str());
    rmdir(repertoire.c_str());
}

void ecrit_fichier(const std::string& chemin, const char* debut, const char* fin)
{
    FILE* fichier = std::fopen(chemin.c_str(), "wb");
    if (!fichier)
        echec("cannot create", chemin);
    // fclose is tested too, since buffered bytes may fail to reach the file only then.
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
        // In "-----\n" the match starts at the second dash, not at a line start, so the search
        // goes on one byte further.
        ligne = trouve + 1;
    }
}

}  // namespace

void echec(const char* quoi, const std::string& detail)
{
    // perror appends the text of errno, so this must be called before another call changes it.
    std::perror((std::string("fuzz target: ") + quoi + " " + detail).c_str());
    std::abort();
}

// A per-process directory, in memory when /dev/shm is there.
void cree_repertoire_de_campagne()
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
    for (uint32_t i = 0; i < NB_FICHIERS_MAX; ++i)
        chemins[i] = repertoire + "/rod" + std::to_string(i);
    chemin_sortie = repertoire + "/output";
    // Registered after the static path strings were built, so it runs before they are destroyed.
    std::atexit(efface_repertoire);
}

uint32_t ecrit_campagne(const uint8_t* donnees, size_t taille, char* (&noms)[NB_FICHIERS_MAX])
{
    uint32_t nb_fichiers = 0;
    const char* debut = reinterpret_cast<const char*>(donnees);
    const char* const fin = debut + taille;
    for (;;) {
        const char* const fin_fichier = nb_fichiers + 1 < NB_FICHIERS_MAX ? cherche_separatrice(debut, fin) : fin;
        ecrit_fichier(chemins[nb_fichiers], debut, fin_fichier);
        noms[nb_fichiers] = chemins[nb_fichiers].data();
        ++nb_fichiers;
        // "a\n----\n" goes round twice and gives two files, the second empty; an empty input gives
        // one empty file.
        if (fin_fichier == fin)
            return nb_fichiers;
        debut = fin_fichier + TAILLE_SEPARATRICE;
    }
}

const std::string& chemin_de_sortie()
{
    return chemin_sortie;
}
