#include "loader.h"

#include "catalogues.h"
#include "chunked_reading.h"
#include "grammar.hpp"
#include "work_team.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TAILLE_ENTETE = 2048;

enum T_ETAT_FICHIER : int {
    FICHIER_LIBRE,
    FICHIER_PRIS,
    FICHIER_LU,
    // For the calling thread alone, in its turn (reserve_pour_l_appelant).
    FICHIER_POUR_L_APPELANT,
};

// What the parse of one report file leaves for its merge.
struct S_FICHIER_LU {
    bool ouvert = false;
    int erreur_ouverture = 0;
    S_ANALYSE_ROD analyse{};
    // The file's times at its end, for the files after it.
    S_TEMPS_FICHIER temps_de_fin{};
    uint64_t ligne_arret = 0;
    // How the parse ended when it could not go on: a scanner message, or an
    // exhausted heap.
    const char* erreur_lecture = nullptr;
    bool memoire_epuisee = false;
    // The tree of a file that was never handed over (the loading ended
    // before it) goes with the loading.
    ~S_FICHIER_LU() { detruit_rapport(&analyse.rapport_courant); }
};

// The loading of one run, shared by the calling thread and the parse
// workers of its team.
struct S_CHARGEMENT_ROD {
    // The blocks of the trees merged, for the parses after them; it goes
    // after the trees still held (fichiers).
    S_RESERVE_BLOCS reserve;
    char** noms_rods;
    T_ENTIER_POSITIF nb_rods;
    bool temps_propres;
    bool suites_de_feuilles;
    std::string avertissement;
    std::unique_ptr<S_FICHIER_LU[]> fichiers;
    std::unique_ptr<std::atomic<int>[]> etats;
    // Workers take files in order, at most fenetre ahead of the merge, so
    // that the trees waiting for it stay few; under the team's lock.
    S_EQUIPE* equipe;
    T_ENTIER_POSITIF prochain;     // next file for a worker
    T_ENTIER_POSITIF limite;       // first file no worker may take yet
    T_ENTIER_POSITIF fenetre;
    T_ENTIER_POSITIF en_cours = 0;  // files that workers are parsing
    // How a large file is cut, and the threads that scan its chunks.
    S_REGLAGES_MORCEAUX morceaux;
    S_MAGASIN_LABELS* magasin;  // the labels of every file, borrowed
};

// The line, from 1, that holds the byte at offset octet of the file: one
// more than the newlines before it; 0 when the file cannot be read again.
uint64_t ligne_de(int fichier, uint64_t octet)
{
    constexpr size_t TAILLE_COMPTE = 64 * 1024;
    std::unique_ptr<char[]> tampon(new char[TAILLE_COMPTE]);
    uint64_t lignes = 1;
    for (uint64_t lus = 0; lus < octet;) {
        const ssize_t n = pread(fichier, tampon.get(), size_t(std::min<uint64_t>(TAILLE_COMPTE, octet - lus)),
                                off_t(lus));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        lignes += uint64_t(std::count(tampon.get(), tampon.get() + n, '\n'));
        lus += uint64_t(n);
    }
    return lignes;
}

// Room for the own times of a file of `taille` bytes, so that the vector is
// not moved as it grows (each move copies it into fresh pages, in the thread
// that parses): the densest reports carry one every 80 bytes or so. Only
// address space is taken until it is used; when even that is refused, the
// vector grows as it would have.
void reserve_temps_propres(std::vector<S_TEMPS_PROPRE>* temps_propres, uint64_t taille)
{
    constexpr uint64_t OCTETS_PAR_TEMPS_PROPRE = 64;
    try {
        temps_propres->reserve(size_t(std::min<uint64_t>(taille / OCTETS_PAR_TEMPS_PROPRE, temps_propres->max_size())));
    } catch (const std::bad_alloc&) {
    }
}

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
    if (!lu.ouvert) {
        lu.erreur_ouverture = errno;
        return;
    }
    S_ANALYSE_ROD& analyse = lu.analyse;
    analyse.lecteur = lecteur;
    analyse.morceaux = nullptr;
    analyse.numero = i;
    analyse.nb_rods = chargement->nb_rods;
    analyse.avertissement = &chargement->avertissement;
    analyse.garde_temps_propres = chargement->temps_propres;
    analyse.regroupement.actif = chargement->suites_de_feuilles;
    analyse.rapport_courant.arene.reserve = &chargement->reserve;
    try {
        // A large regular file is scanned in chunks by several threads, from
        // where the reader stands when it has read the header.
        const uint64_t debut = deja_relance ? octet_non_lu(lecteur) : 0;
        struct stat etat;
        const bool regulier = fstat(fichier, &etat) == 0 && S_ISREG(etat.st_mode);
        const bool coupe = regulier && vaut_d_etre_coupe(uint64_t(etat.st_size), debut, chargement->morceaux);
        if (regulier && analyse.garde_temps_propres)
            reserve_temps_propres(&analyse.temps_propres, uint64_t(etat.st_size));
        if (coupe) {
            lit_en_morceaux(fichier, debut, uint64_t(etat.st_size), chargement->morceaux, lecteur,
                            [&](S_LECTURE_MORCEAUX* morceaux) {
                                analyse.morceaux = morceaux;
                                analyse_rod(&analyse);
                            });
            analyse.morceaux = nullptr;
        } else {
            if (!deja_relance)
                relance_lecture(lecteur, fichier);
            analyse_rod(&analyse);
        }
        lu.temps_de_fin = analyse.vu.temps_de_fin;
        if (analyse.arretee)
            lu.ligne_arret = ligne_de(fichier, analyse.octet_arret);
    } catch (const S_ERREUR_LECTURE& erreur) {
        lu.erreur_lecture = erreur.message;
    } catch (const S_ARRET_LECTURE&) {
        // The loading has ended: nobody takes this file.
    } catch (const std::bad_alloc&) {
        lu.memoire_epuisee = true;
    }
    // Whoever takes the tree over may keep its memory beyond the loading.
    analyse.rapport_courant.arene.reserve = nullptr;
    close(fichier);
}

// A parse worker: the files in order, at most fenetre ahead of the merge,
// until none is left. Its reader stops when the loading's job ends.
void travaille(S_CHARGEMENT_ROD* chargement)
{
    S_EQUIPE& equipe = *chargement->equipe;
    S_LECTEUR_ROD lecteur = lecteur_vide();
    lecteur.arret = equipe.arret();
    lecteur.magasin = chargement->magasin;
    std::unique_ptr<S_LECTEUR_ROD, void (*)(S_LECTEUR_ROD*)> garde_lecteur(&lecteur, libere_lecteur);
    for (;;) {
        T_ENTIER_POSITIF i;
        {
            std::unique_lock<std::mutex> garde(equipe.verrou);
            equipe.attend(equipe.pour_ouvriers, garde, [chargement] {
                return chargement->prochain >= chargement->nb_rods || chargement->prochain < chargement->limite;
            });
            if (chargement->prochain >= chargement->nb_rods)
                return;
            i = chargement->prochain++;
            ++chargement->en_cours;
        }
        int libre = FICHIER_LIBRE;
        if (chargement->etats[i].compare_exchange_strong(libre, FICHIER_PRIS)) {
            lit_fichier(chargement, &lecteur, i, -1, false);
            chargement->etats[i].store(FICHIER_LU);
        }
        {
            std::lock_guard<std::mutex> garde(equipe.verrou);
            --chargement->en_cours;
        }
        equipe.pour_appelant.notify_all();
    }
}

// The workers take no more files; answers once what they were parsing is
// parsed. The calling thread parses the files that none took.
T_VOID arrete_ouvriers(S_CHARGEMENT_ROD* chargement)
{
    S_EQUIPE& equipe = *chargement->equipe;
    std::unique_lock<std::mutex> garde(equipe.verrou);
    chargement->prochain = chargement->nb_rods;
    equipe.pour_ouvriers.notify_all();
    equipe.attend(equipe.pour_appelant, garde, [chargement] { return chargement->en_cours == 0; });
}

// Ends the page preparers however the calling thread's part ends.
struct S_GARDE_PREPARATEURS {
    S_RESERVE_BLOCS* reserve;
    ~S_GARDE_PREPARATEURS() { finit_preparation(reserve); }
};

// A file that is not regular and that more than one name of the list names
// (the same device and inode: a pipe as /dev/stdin twice) is left to the
// calling thread, which reads each name in its turn, as one thread reads
// them; workers reading it at the same time would share its bytes out
// between them. The first file that opened is the calling thread's already.
void reserve_pour_l_appelant(char** noms_rods, T_ENTIER_POSITIF nb_rods, std::atomic<int>* etats)
{
    struct S_IDENTITE {
        dev_t peripherique;
        ino_t inode;
        T_ENTIER_POSITIF numero;
        bool operator<(const S_IDENTITE& autre) const
        {
            return peripherique != autre.peripherique ? peripherique < autre.peripherique : inode < autre.inode;
        }
        bool meme_fichier(const S_IDENTITE& autre) const
        {
            return peripherique == autre.peripherique && inode == autre.inode;
        }
    };
    std::vector<S_IDENTITE> non_reguliers;
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        struct stat etat;
        if (stat(noms_rods[i], &etat) == 0 && !S_ISREG(etat.st_mode))
            non_reguliers.push_back({etat.st_dev, etat.st_ino, i});
    }
    std::sort(non_reguliers.begin(), non_reguliers.end());
    for (size_t k = 0; k < non_reguliers.size(); ++k) {
        const bool partage = (k > 0 && non_reguliers[k].meme_fichier(non_reguliers[k - 1])) ||
                             (k + 1 < non_reguliers.size() && non_reguliers[k].meme_fichier(non_reguliers[k + 1]));
        int libre = FICHIER_LIBRE;
        if (partage)
            etats[non_reguliers[k].numero].compare_exchange_strong(libre, FICHIER_POUR_L_APPELANT);
    }
}

bool faute_de_descripteurs(const S_FICHIER_LU& lu)
{
    return !lu.ouvert && (lu.erreur_ouverture == EMFILE || lu.erreur_ouverture == ENFILE);
}

// The file's parse, by a worker or else by the calling thread now.
S_FICHIER_LU& attend_fichier(S_CHARGEMENT_ROD* chargement, S_LECTEUR_ROD* lecteur, T_ENTIER_POSITIF i)
{
    S_FICHIER_LU& lu = chargement->fichiers[i];
    int libre = FICHIER_LIBRE;
    if (chargement->etats[i].compare_exchange_strong(libre, FICHIER_PRIS) || libre == FICHIER_POUR_L_APPELANT) {
        lit_fichier(chargement, lecteur, i, -1, false);
    } else {
        S_EQUIPE& equipe = *chargement->equipe;
        std::unique_lock<std::mutex> garde(equipe.verrou);
        equipe.attend(equipe.pour_appelant, garde, [&] { return chargement->etats[i].load() == FICHIER_LU; });
    }
    // An open that failed for want of descriptors, which other threads may
    // have held, is tried again once they have closed them; the files are
    // then read one after the other, as by one thread, to the end.
    if (faute_de_descripteurs(lu)) {
        arrete_ouvriers(chargement);
        lit_fichier(chargement, lecteur, i, -1, false);
    }
    return lu;
}

// The first file that opens, its header read through the reader; -1 when
// none opens. *premier is its index and *marque whether its header carries
// the report tag; the files before it are handed over as not opened.
int ouvre_premier(char** noms_rods, T_ENTIER_POSITIF nb_rods, S_LECTEUR_ROD* lecteur,
                  const std::function<void(const S_FICHIER_ROD&)>& consomme, T_ENTIER_POSITIF* premier,
                  bool* marque)
{
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        const int fichier = open(noms_rods[i], O_RDONLY | O_CLOEXEC);
        if (fichier < 0) {
            consomme(S_FICHIER_ROD{i, T_ISSUE_FICHIER::non_ouvert, errno, false, 0, nullptr, nullptr});
            continue;
        }
        *premier = i;
        try {
            relance_lecture(lecteur, fichier);
            char entete[TAILLE_ENTETE];
            lit_entete(lecteur, entete, TAILLE_ENTETE - 1);
            *marque = std::strstr(entete, "VEX_") != nullptr;
        } catch (...) {
            close(fichier);
            throw;
        }
        return fichier;
    }
    return -1;
}

// Writes the file's messages and hands it over, its times resolved; the
// run's times move past it; what the consumer left of the tree goes to the
// reserve (borrowed). A parse that could not go on ends the loading here.
T_VOID remet_fichier(S_FICHIER_LU& lu, T_ENTIER_POSITIF i, S_TEMPS_RUN* temps, S_RESERVE_BLOCS* reserve,
                     const std::function<void(const S_FICHIER_ROD&)>& consomme)
{
    std::fwrite(lu.analyse.messages.data(), 1, lu.analyse.messages.size(), stderr);
    if (lu.memoire_epuisee)
        throw std::bad_alloc();
    if (lu.erreur_lecture)
        throw S_ERREUR_LECTURE{lu.erreur_lecture};
    passe_fichier(temps, lu.analyse.a_resoudre, lu.temps_de_fin);
    S_FICHIER_ROD fichier{i, T_ISSUE_FICHIER::lu, 0, lu.analyse.arretee, lu.ligne_arret,
                          &lu.analyse.rapport_courant, &lu.analyse.temps_propres};
    consomme(fichier);
    rend_blocs(reserve, &lu.analyse.rapport_courant.arene);
    lu.analyse = S_ANALYSE_ROD{};
}

}  // namespace

void charge_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods, const S_REGLAGES_CHARGEMENT& reglages,
                         S_ARENE_ROD* labels, const std::function<void(const S_FICHIER_ROD& fichier)>& consomme)
{
    if (!noms_rods || nb_rods == 0)
        return;
    // The labels outlive the per-file trees: they go to the caller's arena
    // however the loading ends.
    struct S_MAGASIN_DU_CHARGEMENT {
        S_MAGASIN_LABELS* magasin;
        S_ARENE_ROD* preneur;
        ~S_MAGASIN_DU_CHARGEMENT() { detruit_magasin_labels(magasin, preneur); }
    } du_chargement{cree_magasin_labels(), labels};
    S_MAGASIN_LABELS* const magasin = du_chargement.magasin;
    S_LECTEUR_ROD lecteur = lecteur_vide();
    lecteur.magasin = magasin;
    std::unique_ptr<S_LECTEUR_ROD, void (*)(S_LECTEUR_ROD*)> garde_lecteur(&lecteur, libere_lecteur);
    T_ENTIER_POSITIF premier = 0;
    bool marque = false;
    const int fichier_premier = ouvre_premier(noms_rods, nb_rods, &lecteur, consomme, &premier, &marque);
    if (fichier_premier < 0)
        return;
    if (!marque) {
        close(fichier_premier);
        consomme(S_FICHIER_ROD{premier, T_ISSUE_FICHIER::sans_marque, 0, false, 0, nullptr, nullptr});
        for (T_ENTIER_POSITIF i = premier + 1; i < nb_rods; ++i)
            consomme(S_FICHIER_ROD{i, T_ISSUE_FICHIER::non_lu, 0, false, 0, nullptr, nullptr});
        return;
    }

    S_CHARGEMENT_ROD chargement;
    chargement.noms_rods = noms_rods;
    chargement.nb_rods = nb_rods;
    chargement.temps_propres = reglages.temps_propres;
    chargement.suites_de_feuilles = reglages.suites_de_feuilles;
    chargement.magasin = magasin;
    chargement.avertissement = en_codage_local(QCoreApplication::translate(
        "ZIROZEV", "Unable to find message name. Please contact your administrative.\n")).toStdString();
    chargement.fichiers.reset(new S_FICHIER_LU[nb_rods]);
    chargement.etats.reset(new std::atomic<int>[nb_rods]);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i)
        chargement.etats[i].store(i == premier ? FICHIER_PRIS : FICHIER_LIBRE);
    reserve_pour_l_appelant(noms_rods, nb_rods, chargement.etats.get());
    const S_PARTAGE_CHARGEMENT partage = partage_du_chargement(reglages.nb_ouvriers, nb_rods - premier - 1);
    chargement.morceaux = S_REGLAGES_MORCEAUX{reglages.taille_morceau, partage.ouvriers_par_morceaux};
    chargement.prochain = premier + 1;
    chargement.fenetre = std::min(partage.ouvriers_d_analyse + 1, FENETRE_D_ANALYSE);
    chargement.limite = premier + 1 + chargement.fenetre;
    // One preparer per thread that parses, each page ready before a parse
    // asks for it: a parse thread that faults in its own pages spends a
    // quarter of its time on them on a table of millions of rows.
    chargement.reserve.avance = partage.preparateurs ? partage.preparateurs + 1 : 0;

    // The team: the calling thread (0) parses the first file and hands the
    // files over in order, members 1 to ouvriers_d_analyse parse the files
    // after it, the next ones prepare pages. A member that does not start
    // leaves its files to the calling thread, its pages to the parses.
    S_EQUIPE equipe(1 + partage.ouvriers_d_analyse + partage.preparateurs);
    chargement.equipe = &equipe;
    equipe.travaille(equipe.taille(), [&](uint32_t ouvrier) {
        if (ouvrier > partage.ouvriers_d_analyse)
            return prepare_pages(&chargement.reserve);
        if (ouvrier > 0)
            return travaille(&chargement);
        const S_GARDE_PREPARATEURS preparateurs{&chargement.reserve};
        S_TEMPS_RUN temps;
        lit_fichier(&chargement, &lecteur, premier, fichier_premier, true);
        for (T_ENTIER_POSITIF i = premier; i < nb_rods; ++i) {
            S_FICHIER_LU& lu = i == premier ? chargement.fichiers[i] : attend_fichier(&chargement, &lecteur, i);
            if (lu.ouvert)
                remet_fichier(lu, i, &temps, &chargement.reserve, consomme);
            else
                consomme(
                    S_FICHIER_ROD{i, T_ISSUE_FICHIER::non_ouvert, lu.erreur_ouverture, false, 0, nullptr, nullptr});
            {
                std::lock_guard<std::mutex> garde(equipe.verrou);
                chargement.limite = i + 1 + chargement.fenetre;
            }
            equipe.pour_ouvriers.notify_all();
        }
    });
}

S_ARBRE_ROD lit_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods, const S_REGLAGES_CHARGEMENT& reglages)
{
    S_ARBRE_ROD global{{nullptr}, {}};
    try {
        S_INDEX_COMPARAISON index;
        S_REGLAGES_FUSION fusion;
        fusion.nb_ouvriers = reglages.nb_ouvriers;
        S_EQUIPE_FUSION equipe(fusion);
        charge_fichiers_rod(noms_rods, nb_rods, reglages, &global.arene, [&](const S_FICHIER_ROD& fichier) {
            if (fichier.issue == T_ISSUE_FICHIER::lu)
                ajoute_nieme_rapport(&global, &index, &equipe, fichier.arbre, fichier.numero, nb_rods);
        });
        rend_arenes_equipe(&equipe, &global.arene);
    } catch (...) {
        detruit_rapport(&global);
        throw;
    }
    return global;
}
