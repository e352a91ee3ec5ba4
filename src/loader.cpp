#include "loader.h"

#include "catalogues.h"
#include "checked_calls.h"
#include "grammar.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr int TAILLE_ENTETE = 2048;
// Parsed trees waiting for the merge, at most: the merge of one file takes
// a fraction of its parse, so a few files ahead keep it busy, and each tree
// waiting holds memory.
constexpr T_ENTIER_POSITIF FENETRE_MAX = 8;

enum T_ETAT_FICHIER : int { FICHIER_LIBRE, FICHIER_PRIS, FICHIER_LU };

// What the parse of one report file leaves for its merge.
struct S_FICHIER_LU {
    bool ouvert = false;
    S_ANALYSE_ROD analyse{};
    // The file's times at its end, for the files after it.
    S_TEMPS_ROD dernier_temps{};
    S_TEMPS_ROD base_temps{};
    // How the parse ended when it could not go on: a scanner message, or an
    // exhausted heap.
    const char* erreur_lecture = nullptr;
    bool memoire_epuisee = false;
};

// The loading of one run, shared by the calling thread and the workers.
struct S_CHARGEMENT_ROD {
    char** noms_rods;
    T_ENTIER_POSITIF nb_rods;
    std::string avertissement;
    std::unique_ptr<S_FICHIER_LU[]> fichiers;
    std::unique_ptr<std::atomic<int>[]> etats;
    // Workers take files in order, at most fenetre ahead of the merge, so
    // that the trees waiting for it stay few.
    std::mutex verrou;
    std::condition_variable changement;
    T_ENTIER_POSITIF prochain;     // next file for a worker
    T_ENTIER_POSITIF limite;       // first file no worker may take yet
    T_ENTIER_POSITIF fenetre;
    std::atomic<bool> arret{false};
    std::vector<std::thread> ouvriers;
    S_ETIQUETTES_ROD* etiquettes;  // the labels of every file, borrowed
};

// Parses file i into its slot with the reader given (borrows both). A
// descriptor of -1 means the file is still to open; deja_relance tells
// that the reader already reads it (the first file, past its header).
void lit_fichier(S_CHARGEMENT_ROD* chargement, S_LECTEUR_ROD* lecteur, T_ENTIER_POSITIF i, int fichier,
                 bool deja_relance)
{
    S_FICHIER_LU& lu = chargement->fichiers[i];
    if (fichier < 0)
        fichier = open(chargement->noms_rods[i], O_RDONLY | O_CLOEXEC);
    lu.ouvert = fichier >= 0;
    if (!lu.ouvert)
        return;
    S_ANALYSE_ROD& analyse = lu.analyse;
    analyse.lecteur = lecteur;
    analyse.numero = i;
    analyse.nb_rods = chargement->nb_rods;
    analyse.avertissement = &chargement->avertissement;
    try {
        if (!deja_relance)
            relance_lecture(lecteur, fichier);
        analyse_rod(&analyse);
        temps_de_fin(lecteur, &lu.dernier_temps, &lu.base_temps);
    } catch (const S_ERREUR_LECTURE& erreur) {
        lu.erreur_lecture = erreur.message ? erreur.message : "";
    } catch (const std::bad_alloc&) {
        lu.memoire_epuisee = true;
    }
    close(fichier);
}

T_VOID termine_lu(S_CHARGEMENT_ROD* chargement, T_ENTIER_POSITIF i)
{
    {
        std::lock_guard<std::mutex> garde(chargement->verrou);
        chargement->etats[i].store(FICHIER_LU);
    }
    chargement->changement.notify_all();
}

void travaille(S_CHARGEMENT_ROD* chargement)
{
    S_LECTEUR_ROD lecteur = lecteur_vide();
    lecteur.arret = &chargement->arret;
    lecteur.etiquettes = chargement->etiquettes;
    for (;;) {
        T_ENTIER_POSITIF i;
        {
            std::unique_lock<std::mutex> verrou(chargement->verrou);
            chargement->changement.wait(verrou, [chargement] {
                return chargement->arret || chargement->prochain >= chargement->nb_rods ||
                       chargement->prochain < chargement->limite;
            });
            if (chargement->arret || chargement->prochain >= chargement->nb_rods)
                break;
            i = chargement->prochain++;
        }
        int libre = FICHIER_LIBRE;
        if (!chargement->etats[i].compare_exchange_strong(libre, FICHIER_PRIS))
            continue;
        lit_fichier(chargement, &lecteur, i, -1, false);
        termine_lu(chargement, i);
    }
    libere_lecteur(&lecteur);
}

// Stops and joins the workers; what they were parsing is dropped.
T_VOID arrete_ouvriers(S_CHARGEMENT_ROD* chargement)
{
    {
        std::lock_guard<std::mutex> garde(chargement->verrou);
        chargement->arret = true;
    }
    chargement->changement.notify_all();
    for (std::thread& ouvrier : chargement->ouvriers)
        ouvrier.join();
    chargement->ouvriers.clear();
}

// Joins the workers however the loading ends.
struct S_GARDE_OUVRIERS {
    S_CHARGEMENT_ROD* chargement;
    ~S_GARDE_OUVRIERS() { arrete_ouvriers(chargement); }
};

void demarre_ouvriers(S_CHARGEMENT_ROD* chargement, T_ENTIER_POSITIF nombre)
{
    try {
        for (T_ENTIER_POSITIF n = 0; n < nombre; ++n)
            chargement->ouvriers.emplace_back(travaille, chargement);
    } catch (const std::system_error&) {
        // Fewer workers: the calling thread parses what none takes.
    }
}

// The file's parse, by a worker or else by the calling thread now.
S_FICHIER_LU& attend_fichier(S_CHARGEMENT_ROD* chargement, S_LECTEUR_ROD* lecteur, T_ENTIER_POSITIF i)
{
    S_FICHIER_LU& lu = chargement->fichiers[i];
    int libre = FICHIER_LIBRE;
    if (chargement->etats[i].compare_exchange_strong(libre, FICHIER_PRIS)) {
        lit_fichier(chargement, lecteur, i, -1, false);
        return lu;
    }
    {
        std::unique_lock<std::mutex> verrou(chargement->verrou);
        chargement->changement.wait(verrou, [&] { return chargement->etats[i].load() == FICHIER_LU; });
    }
    // A worker's open may have failed for want of descriptors while other
    // files were open: it is tried again now, as one file after the other.
    if (!lu.ouvert)
        lit_fichier(chargement, lecteur, i, -1, false);
    return lu;
}

// The first file that opens, its header read through the reader; -1 when
// none opens. *premier is its index.
int ouvre_premier(char** noms_rods, T_ENTIER_POSITIF nb_rods, S_LECTEUR_ROD* lecteur,
                  T_ENTIER_POSITIF* premier, bool* etiquette)
{
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        const int fichier = open(noms_rods[i], O_RDONLY | O_CLOEXEC);
        if (fichier < 0)
            continue;
        *premier = i;
        try {
            relance_lecture(lecteur, fichier);
        } catch (...) {
            close(fichier);
            throw;
        }
        char entete[TAILLE_ENTETE];
        lit_entete(lecteur, entete, TAILLE_ENTETE - 1);
        *etiquette = std::strstr(entete, "VEX_") != nullptr;
        return fichier;
    }
    return -1;
}

[[noreturn]] T_VOID termine_sur_erreur(S_CHARGEMENT_ROD* chargement, const S_FICHIER_LU& lu)
{
    arrete_ouvriers(chargement);
    if (lu.memoire_epuisee)
        erreur_malloc();
    std::fprintf(stderr, "%s\n", lu.erreur_lecture);
    std::exit(STATUT_ERREUR_SCANNER);
}

// Writes the file's messages, adds the times carried into it, merges it
// into the comparison tree and frees it; the run's times move past it.
T_VOID fusionne_fichier(S_CHARGEMENT_ROD* chargement, S_FICHIER_LU& lu, T_ENTIER_POSITIF i,
                        S_ARBRE_ROD* global, int32_t* dernier_temps, int32_t* base_temps)
{
    std::fwrite(lu.analyse.messages.data(), 1, lu.analyse.messages.size(), stderr);
    if (lu.erreur_lecture || lu.memoire_epuisee)
        termine_sur_erreur(chargement, lu);
    for (const S_TEMPS_A_RESOUDRE& a_resoudre : lu.analyse.a_resoudre)
        a_resoudre.elt->valeur =
            temps_resolu(S_TEMPS_ROD{a_resoudre.elt->valeur, a_resoudre.origine}, *dernier_temps, *base_temps);
    const int32_t dernier_herite = *dernier_temps;
    *dernier_temps = temps_resolu(lu.dernier_temps, dernier_herite, *base_temps);
    *base_temps = temps_resolu(lu.base_temps, dernier_herite, *base_temps);
    ajoute_nieme_rapport(global, &lu.analyse.rapport_courant, i, chargement->nb_rods);
    detruit_rapport(&lu.analyse.rapport_courant);
    lu.analyse = S_ANALYSE_ROD{};
}

}  // namespace

T_ENTIER_POSITIF nombre_de_fils_demande()
{
    const char* valeur = std::getenv("ZIROZEV_THREADS");
    if (valeur && *valeur) {
        char* fin;
        const unsigned long nombre = std::strtoul(valeur, &fin, 10);
        if (!*fin && nombre >= 1 && *valeur != '-')
            return T_ENTIER_POSITIF(std::min<unsigned long>(nombre, UINT32_MAX));
    }
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return T_ENTIER_POSITIF(CPU_COUNT(&cpus));
    const unsigned materiel = std::thread::hardware_concurrency();
    return materiel ? materiel : 1;
}

S_ARBRE_ROD lit_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods, T_ENTIER_POSITIF nb_fils)
{
    S_ARBRE_ROD global{{nullptr}, {nullptr, nullptr, nullptr}};
    if (!noms_rods || nb_rods == 0)
        return global;
    // The labels outlive the per-file trees: the comparison tree takes them
    // at the end.
    std::unique_ptr<S_ETIQUETTES_ROD, void (*)(S_ETIQUETTES_ROD*)> etiquettes(
        cree_etiquettes(), [](S_ETIQUETTES_ROD* e) { detruit_etiquettes(e, nullptr); });
    S_LECTEUR_ROD lecteur = lecteur_vide();
    lecteur.etiquettes = etiquettes.get();
    std::unique_ptr<S_LECTEUR_ROD, void (*)(S_LECTEUR_ROD*)> garde_lecteur(&lecteur, libere_lecteur);
    T_ENTIER_POSITIF premier = 0;
    bool etiquette = false;
    int fichier_premier;
    try {
        fichier_premier = ouvre_premier(noms_rods, nb_rods, &lecteur, &premier, &etiquette);
    } catch (const S_ERREUR_LECTURE& erreur) {
        std::fprintf(stderr, "%s\n", erreur.message);
        std::exit(STATUT_ERREUR_SCANNER);
    }
    if (fichier_premier < 0)
        return global;
    if (!etiquette) {
        close(fichier_premier);
        return global;
    }

    S_CHARGEMENT_ROD chargement;
    chargement.noms_rods = noms_rods;
    chargement.nb_rods = nb_rods;
    chargement.etiquettes = etiquettes.get();
    chargement.avertissement = en_codage_local(QCoreApplication::translate(
        "ZIROZEV", "Unable to find message name. Please contact your administrative.\n")).toStdString();
    chargement.fichiers.reset(new S_FICHIER_LU[nb_rods]);
    chargement.etats.reset(new std::atomic<int>[nb_rods]);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i)
        chargement.etats[i].store(i == premier ? FICHIER_PRIS : FICHIER_LIBRE);
    const T_ENTIER_POSITIF suivants = nb_rods - premier - 1;
    const T_ENTIER_POSITIF nb_ouvriers = std::min({nb_fils > 0 ? nb_fils - 1 : 0, suivants, FENETRE_MAX});
    chargement.prochain = premier + 1;
    chargement.fenetre = std::min(nb_ouvriers + 1, FENETRE_MAX);
    chargement.limite = premier + 1 + chargement.fenetre;
    S_GARDE_OUVRIERS garde{&chargement};
    demarre_ouvriers(&chargement, nb_ouvriers);

    int32_t dernier_temps = 0;
    int32_t base_temps = 0;
    lit_fichier(&chargement, &lecteur, premier, fichier_premier, true);
    for (T_ENTIER_POSITIF i = premier; i < nb_rods; ++i) {
        S_FICHIER_LU& lu = i == premier ? chargement.fichiers[i] : attend_fichier(&chargement, &lecteur, i);
        if (lu.ouvert)
            fusionne_fichier(&chargement, lu, i, &global, &dernier_temps, &base_temps);
        {
            std::lock_guard<std::mutex> verrou(chargement.verrou);
            chargement.limite = i + 1 + chargement.fenetre;
        }
        chargement.changement.notify_all();
    }
    arrete_ouvriers(&chargement);
    detruit_etiquettes(etiquettes.release(), &global.arene);
    return global;
}
