#include "compare/align.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

bool donne_une_ligne(T_TYPE_ROD type)
{
    return type == ELT_MESSAGE || type == ELT_SEND || type == ELT_PRINT || type == ELT_SCENARIO;
}

uint32_t nb_listes(T_TYPE_ROD type)
{
    return type == ELT_SCENARIO ? 3 : type == ELT_PROCEDURE || type == ELT_WAITTIL ? 1 : 0;
}

// Kind and label in one number: labels of one loading are one pointer per
// text.
uint64_t jeton(T_TYPE_ROD type, const char* label)
{
    return uint64_t(reinterpret_cast<uintptr_t>(label)) * 8 + type;
}

// The heads of a per-file element's lists, in the order of listes_filles.
uint32_t tetes_filles(const S_ELT_ROD* elt, PU_ELTS_ROD (&tetes)[3])
{
    PU_ELTS_ROD h;
    h.u_elt = const_cast<S_ELT_ROD*>(elt);
    switch (elt->type) {
    case ELT_SCENARIO:
        tetes[0] = h.u_scenario->debut;
        tetes[1] = h.u_scenario->elts;
        tetes[2] = h.u_scenario->fin;
        return 3;
    case ELT_PROCEDURE:
    case ELT_WAITTIL: tetes[0] = h.u_bloc->fils; return 1;
    default: return 0;
    }
}

// Places taken at a time by a thread of a merge: few enough that those left
// unused at its end cost little memory, enough that the lock is seldom taken.
constexpr uint32_t PLACES_PAR_PRISE = 4096;

// Tasks per thread of a merge: subtrees differ in size, many of them even
// out.
constexpr uint32_t TACHES_PAR_OUVRIER = 16;

// A SEND or MESSAGE element of the run and its row's cell in the run (null
// when it gives none), which gets its own time once the threads are done.
struct S_TEMPS_A_PLACER {
    const S_ELT_ROD* elt;
    S_CELLULE* cellule;
};

// Elements waiting for their own times, grown by one thread while others
// grow theirs: a cache line each.
struct alignas(64) S_ELEMENTS_A_PLACER {
    std::vector<S_TEMPS_A_PLACER> elements;
};

// An element of the run and its element of the union: the two subtrees are
// merged by one thread.
struct S_TACHE {
    const S_ELT_ROD* elt;
    uint32_t noeud;
};

// What the threads of merges share.
struct S_PARTAGE {
    S_UNION& campagne;
    std::mutex verrou;  // the sizes of the union's sequences
};

// Places of one of the union's sequences held by a thread: [prochaine, fin).
struct S_PLACES {
    uint32_t prochaine = 0, fin = 0;
};

// One list of the run against its list of the union, walked in the run's
// order.
struct S_CADRE {
    uint32_t liste;
    PU_ELTS_ROD tete;
    bool aligne;
    uint32_t position;
    std::vector<const S_ELT_ROD*> elts;
    std::vector<uint32_t> noeuds;  // the union's element of each
};

// One thread of a merge; a cache line of its own for what it writes at
// every element.
struct alignas(64) S_FUSION {
    S_FUSION(S_PARTAGE& p, uint32_t run_fusionne) : partage(p), campagne(p.campagne), run(run_fusionne) {}

    S_PARTAGE& partage;
    S_UNION& campagne;
    uint32_t run;  // the run being merged
    S_PLACES places_noeuds, places_listes, places_lignes;
    // The SEND and MESSAGE elements of the subtree being merged, in
    // pre-order; null while containers are merged alone.
    std::vector<S_TEMPS_A_PLACER>* temps_a_placer = nullptr;
    uint64_t cellules_remplies = 0;
    // The lists open from the task's element, innermost last; the ones
    // behind them keep their memory for the next.
    std::vector<S_CADRE> cadres;
    size_t profondeur = 0;
    std::vector<uint32_t> liste_union;
    std::vector<uint64_t> jetons_union, jetons_run;
    std::vector<uint32_t> correspondances;
    std::vector<T_APPARIEMENT> appariements;
    std::vector<S_PAIRE> autres_paires;
    S_ESPACE_ALIGNEMENT espace;
    // The rows of the pairings that were a guess, until rend_ambiguites.
    std::vector<S_AMBIGUITE> ambiguites;

    // Hands the rows paired by a guess to the union.
    void rend_ambiguites()
    {
        if (ambiguites.empty())
            return;
        std::lock_guard<std::mutex> garde(partage.verrou);
        campagne.ambiguites.insert(campagne.ambiguites.end(), ambiguites.begin(), ambiguites.end());
        ambiguites.clear();
    }

    // n consecutive places of a sequence; agrandit(k) adds k entries to it
    // and answers the first.
    template <typename T_AGRANDIT>
    uint32_t prend(S_PLACES& places, uint32_t n, T_AGRANDIT agrandit)
    {
        if (places.fin - places.prochaine < n) {
            std::lock_guard<std::mutex> garde(partage.verrou);
            places.prochaine = agrandit(PLACES_PAR_PRISE);
            places.fin = places.prochaine + PLACES_PAR_PRISE;
        }
        places.prochaine += n;
        return places.prochaine - n;
    }

    template <typename T>
    static uint32_t agrandit(S_SUITE_PAR_BLOCS<T>& suite, uint32_t n)
    {
        const size_t debut = suite.size();
        // Numbers are 32 bits, AUCUN apart.
        assert(debut + n < AUCUN);
        suite.resize(debut + n);
        return uint32_t(debut);
    }

    uint32_t cree_noeud(const S_ELT_ROD* elt)
    {
        S_NOEUD noeud{elt->label, elt->type, run, AUCUN, AUCUN, AUCUN};
        if (const uint32_t listes = nb_listes(elt->type)) {
            noeud.listes = prend(places_listes, listes, [&](uint32_t k) { return agrandit(campagne.listes, k); });
            for (uint32_t l = 0; l < listes; ++l)
                campagne.listes[noeud.listes + l] = AUCUN;
        }
        if (donne_une_ligne(elt->type)) {
            noeud.ligne = prend(places_lignes, 1, [&](uint32_t k) {
                agrandit(campagne.presents, k);
                return agrandit(campagne.cellules, k);
            });
            std::fill_n(campagne.presents.entree(noeud.ligne), campagne.nb_runs, uint8_t(0));
        }
        const uint32_t n = prend(places_noeuds, 1, [&](uint32_t k) { return agrandit(campagne.noeuds, k); });
        campagne.noeuds[n] = noeud;
        return n;
    }

    // Aligns the run's list that starts at cadre.tete with the union's list
    // cadre.liste: the union's element of each in cadre.noeuds, the new ones
    // created and linked in.
    void aligne(S_CADRE& cadre)
    {
        // Most lists are alike in every run: both are walked side by side
        // while their elements match.
        cadre.elts.clear();
        cadre.noeuds.clear();
        const S_ELT_ROD* elt = cadre.tete.u_elt;
        uint32_t n = campagne.listes[cadre.liste];
        // A list the union does not have yet (every list of the first run
        // merged): each element is new, linked in the run's order.
        if (n == AUCUN) {
            uint32_t* lien = &campagne.listes[cadre.liste];
            for (; elt; elt = elt->suivant.u_elt) {
                const uint32_t noeud = cree_noeud(elt);
                cadre.elts.push_back(elt);
                cadre.noeuds.push_back(noeud);
                *lien = noeud;
                lien = &campagne.noeuds[noeud].suivant;
            }
            return;
        }
        for (; elt && n != AUCUN; elt = elt->suivant.u_elt, n = campagne.noeuds[n].suivant) {
            if (jeton(elt->type, elt->label) != jeton(campagne.noeuds[n].type, campagne.noeuds[n].label))
                break;
            cadre.elts.push_back(elt);
            cadre.noeuds.push_back(n);
        }
        if (!elt && n == AUCUN)
            return;
        liste_union.assign(cadre.noeuds.begin(), cadre.noeuds.end());
        jetons_run.clear();
        for (const S_ELT_ROD* e : cadre.elts)
            jetons_run.push_back(jeton(e->type, e->label));
        jetons_union = jetons_run;
        for (; elt; elt = elt->suivant.u_elt) {
            cadre.elts.push_back(elt);
            jetons_run.push_back(jeton(elt->type, elt->label));
        }
        for (; n != AUCUN; n = campagne.noeuds[n].suivant) {
            liste_union.push_back(n);
            jetons_union.push_back(jeton(campagne.noeuds[n].type, campagne.noeuds[n].label));
        }
        const uint32_t nu = uint32_t(liste_union.size()), nr = uint32_t(cadre.elts.size());
        aligne_sequences(jetons_union.data(), nu, jetons_run.data(), nr, correspondances, appariements, autres_paires,
                         espace);
        cadre.noeuds.resize(nr);
        bool nouveaux = false;
        for (uint32_t j = 0; j < nr; ++j) {
            nouveaux |= correspondances[j] == AUCUN;
            cadre.noeuds[j] = correspondances[j] != AUCUN ? liste_union[correspondances[j]] : cree_noeud(cadre.elts[j]);
        }
        // Element i of the union could take element j of the run, whose
        // number stands in the row where j went; and that row the number
        // of the row of i, which gave i's up.
        for (const S_PAIRE& paire : autres_paires) {
            const S_NOEUD& noeud_j = campagne.noeuds[cadre.noeuds[paire.j]];
            const uint32_t ligne_i = campagne.noeuds[liste_union[paire.i]].ligne;
            if (ligne_i == AUCUN || noeud_j.ligne == AUCUN)
                continue;
            const bool suivants = noeud_j.run_origine == run;
            ambiguites.push_back({ligne_i, run, noeud_j.ligne, suivants});
            ambiguites.push_back({noeud_j.ligne, run, ligne_i, suivants});
        }
        if (!nouveaux)
            return;
        // A new element goes before the union's element of the next element
        // of the run matched in order (at the end when none follows); new
        // elements before the same one keep the run's order.
        std::vector<uint32_t>& avant = correspondances;  // reused: the union place of each new element
        for (uint32_t j = nr, suivante = nu; j-- > 0;) {
            if (appariements[j] == T_APPARIEMENT::en_ordre)
                suivante = correspondances[j];
            else if (appariements[j] == T_APPARIEMENT::aucun)
                avant[j] = suivante;
        }
        uint32_t* lien = &campagne.listes[cadre.liste];
        const auto enchaine = [&](uint32_t noeud) {
            *lien = noeud;
            lien = &campagne.noeuds[noeud].suivant;
        };
        uint32_t j = 0;
        for (uint32_t i = 0; i <= nu; ++i) {
            for (; j < nr; ++j) {
                if (appariements[j] != T_APPARIEMENT::aucun)
                    continue;
                if (avant[j] != i)
                    break;
                enchaine(cadre.noeuds[j]);
            }
            if (i < nu)
                enchaine(liste_union[i]);
        }
        *lien = AUCUN;
    }

    // Aligns the run's list at tete with the union's list `liste` and adds
    // the pairs of elements to taches, in the run's order.
    void aligne_en_taches(uint32_t liste, PU_ELTS_ROD tete, std::vector<S_TACHE>& taches)
    {
        S_CADRE& cadre = ouvre(liste, tete);
        aligne(cadre);
        --profondeur;
        for (size_t j = 0; j < cadre.elts.size(); ++j)
            taches.push_back({cadre.elts[j], cadre.noeuds[j]});
    }

    S_CADRE& ouvre(uint32_t liste, PU_ELTS_ROD tete)
    {
        if (profondeur == cadres.size())
            cadres.emplace_back();
        S_CADRE& cadre = cadres[profondeur++];
        cadre.liste = liste;
        cadre.tete = tete;
        cadre.aligne = false;
        cadre.position = 0;
        return cadre;
    }

    // The element's value in the row's cell; a SEND or MESSAGE element
    // waits for its own time.
    void note_cellule(const S_ELT_ROD* elt, uint32_t noeud)
    {
        const uint32_t ligne = campagne.noeuds[noeud].ligne;
        S_CELLULE* cellule = nullptr;
        int32_t valeur;
        if (ligne != AUCUN && valeur_elt(elt, run, &valeur)) {
            cellule = &campagne.cellules.entree(ligne)[run];
            *cellule = {valeur, 0};
            campagne.presents.entree(ligne)[run] = 1;
            ++cellules_remplies;
        }
        if (elt->type == ELT_SEND || elt->type == ELT_MESSAGE) {
            assert(temps_a_placer);
            temps_a_placer->push_back({elt, cellule});
        }
    }

    // Opens the element's lists against its node's, last to first: walked
    // first to last.
    void ouvre_filles(const S_ELT_ROD* elt, uint32_t noeud)
    {
        PU_ELTS_ROD tetes[3];
        const uint32_t n = tetes_filles(elt, tetes);
        for (uint32_t l = n; l-- > 0;)
            ouvre(campagne.noeuds[noeud].listes + l, tetes[l]);
    }

    // The task's element and its subtree, in pre-order.
    void fusionne(const S_TACHE& tache)
    {
        note_cellule(tache.elt, tache.noeud);
        ouvre_filles(tache.elt, tache.noeud);
        while (profondeur) {
            S_CADRE& cadre = cadres[profondeur - 1];
            if (!cadre.aligne) {
                aligne(cadre);
                cadre.aligne = true;
            }
            if (cadre.position == cadre.elts.size()) {
                --profondeur;
                continue;
            }
            const S_ELT_ROD* elt = cadre.elts[cadre.position];
            const uint32_t noeud = cadre.noeuds[cadre.position];
            ++cadre.position;
            note_cellule(elt, noeud);
            // cadre is not used past here: opening may move it.
            ouvre_filles(elt, noeud);
        }
    }
};

// Puts the own times of the elements from premier to dernier (borrowed), in
// order, from temps_propres[*prochain] on, before fin: the times of elements
// that are not in the tree are passed over.
void place_temps(const S_TEMPS_A_PLACER* premier, const S_TEMPS_A_PLACER* dernier,
                 const std::vector<S_TEMPS_PROPRE>& temps_propres, size_t* prochain, size_t fin)
{
    for (const S_TEMPS_A_PLACER* element_suivi = premier; element_suivi != dernier; ++element_suivi) {
        const S_TEMPS_A_PLACER& element = *element_suivi;
        while (*prochain < fin && temps_propres[*prochain].elt != element.elt)
            ++*prochain;
        assert(*prochain < fin);
        if (element.cellule)
            element.cellule->temps_propre = temps_propres[*prochain].temps;
        ++*prochain;
    }
}

// Notes that the run's merge starts, after those of the runs noted before
// it; each run is merged once.
void note_fusion(S_UNION& campagne, uint32_t run)
{
    assert(campagne.rang_de_fusion[run] == AUCUN);
    campagne.rang_de_fusion[run] = campagne.runs_fusionnes++;
}

}  // namespace

S_UNION cree_union(uint32_t nb_runs)
{
    assert(nb_runs < RUNS_MAX);
    S_UNION campagne;
    campagne.nb_runs = nb_runs;
    campagne.rang_de_fusion.assign(nb_runs, AUCUN);
    campagne.cellules_remplies.assign(nb_runs, 0);
    campagne.cellules = S_SUITE_PAR_BLOCS<S_CELLULE>(nb_runs);
    campagne.presents = S_SUITE_PAR_BLOCS<uint8_t>(nb_runs);
    campagne.listes.push_back(AUCUN);
    return campagne;
}

uint32_t listes_filles(const S_NOEUD& noeud)
{
    return nb_listes(noeud.type);
}

uint64_t fusionne_run(S_UNION& campagne, PU_ELTS_ROD racine, const std::vector<S_TEMPS_PROPRE>& temps_propres,
                      uint32_t run, S_EQUIPE& equipe, size_t temps_par_ouvrier)
{
    note_fusion(campagne, run);
    S_PARTAGE partage{campagne, {}};
    const uint32_t nb_ouvriers =
        uint32_t(std::clamp<size_t>(temps_propres.size() / std::max<size_t>(temps_par_ouvrier, 1), 1,
                                    equipe.taille()));
    if (nb_ouvriers > 1) {
        campagne.noeuds.fixe_les_blocs();
        campagne.listes.fixe_les_blocs();
        campagne.cellules.fixe_les_blocs();
        campagne.presents.fixe_les_blocs();
    }
    // One state per thread, kept from one step to the next.
    std::vector<std::unique_ptr<S_FUSION>> fusions;
    for (uint32_t ouvrier = 0; ouvrier < nb_ouvriers; ++ouvrier)
        fusions.push_back(std::make_unique<S_FUSION>(partage, run));
    // traite(ouvrier, t) for the n tasks, each thread taking the next one left.
    const auto chaque_tache = [&](size_t n, const std::function<void(uint32_t ouvrier, size_t t)>& traite) {
        std::atomic<size_t> suivante{0};
        equipe.travaille(nb_ouvriers, [&](uint32_t ouvrier) {
            for (size_t t; (t = suivante.fetch_add(1)) < n;)
                traite(ouvrier, t);
        });
    };

    // The top level in this thread, then, while there are too few subtrees
    // for the threads, the lists of the containers in them: containers have
    // no own time.
    std::vector<S_TACHE> taches;
    fusions[0]->aligne_en_taches(0, racine, taches);
    const auto est_conteneur = [](const S_TACHE& tache) { return nb_listes(tache.elt->type) != 0; };
    std::vector<std::vector<S_TACHE>> filles;
    while (nb_ouvriers > 1 && taches.size() < size_t(TACHES_PAR_OUVRIER) * nb_ouvriers &&
           std::any_of(taches.begin(), taches.end(), est_conteneur)) {
        filles.assign(taches.size(), {});
        chaque_tache(taches.size(), [&](uint32_t ouvrier, size_t t) {
            S_FUSION& fusion = *fusions[ouvrier];
            const S_TACHE& tache = taches[t];
            PU_ELTS_ROD tetes[3];
            const uint32_t n = tetes_filles(tache.elt, tetes);
            if (!n) {
                filles[t].push_back(tache);
                return;
            }
            fusion.note_cellule(tache.elt, tache.noeud);
            for (uint32_t l = 0; l < n; ++l)
                fusion.aligne_en_taches(campagne.noeuds[tache.noeud].listes + l, tetes[l], filles[t]);
        });
        taches.clear();
        for (const std::vector<S_TACHE>& f : filles)
            taches.insert(taches.end(), f.begin(), f.end());
    }

    // The subtrees, with the SEND and MESSAGE elements of each. In one
    // thread, own times are placed after each subtree, those of elements
    // outside the tree passed over. In threads, each keeps the elements of
    // its tasks one after the other in a vector of its own (one that grows
    // a few times per thread, not per task), each task noting where its own
    // stand.
    struct S_ELEMENTS_DE_TACHE {
        uint32_t ouvrier;
        size_t debut, fin;
    };
    std::vector<S_ELEMENTS_A_PLACER> par_ouvrier(nb_ouvriers);
    // A thread's share of the elements, and half as much again: a vector
    // that grows is copied into fresh pages each time.
    if (nb_ouvriers > 1)
        for (S_ELEMENTS_A_PLACER& a_placer : par_ouvrier)
            a_placer.elements.reserve(temps_propres.size() / nb_ouvriers * 3 / 2);
    std::vector<S_ELEMENTS_DE_TACHE> par_tache(nb_ouvriers > 1 ? taches.size() : 0);
    size_t prochain = 0;
    chaque_tache(taches.size(), [&](uint32_t ouvrier, size_t t) {
        S_FUSION& fusion = *fusions[ouvrier];
        std::vector<S_TEMPS_A_PLACER>& elements = par_ouvrier[ouvrier].elements;
        const size_t debut = elements.size();
        fusion.temps_a_placer = &elements;
        fusion.fusionne(taches[t]);
        fusion.temps_a_placer = nullptr;
        if (nb_ouvriers == 1) {
            place_temps(elements.data(), elements.data() + elements.size(), temps_propres, &prochain,
                        temps_propres.size());
            elements.clear();
        } else {
            par_tache[t] = {ouvrier, debut, elements.size()};
        }
    });
    // In threads: as many own times as elements waiting for one are theirs
    // in pre-order, the tasks' one after the other, placed in threads; else
    // they are placed in one walk.
    if (nb_ouvriers > 1) {
        const auto premier = [&](size_t t) {
            return par_ouvrier[par_tache[t].ouvrier].elements.data() + par_tache[t].debut;
        };
        const auto dernier = [&](size_t t) {
            return par_ouvrier[par_tache[t].ouvrier].elements.data() + par_tache[t].fin;
        };
        std::vector<size_t> debuts(taches.size() + 1, 0);
        for (size_t t = 0; t < taches.size(); ++t)
            debuts[t + 1] = debuts[t] + (par_tache[t].fin - par_tache[t].debut);
        if (debuts.back() == temps_propres.size()) {
            chaque_tache(taches.size(), [&](uint32_t, size_t t) {
                size_t premier_temps = debuts[t];
                place_temps(premier(t), dernier(t), temps_propres, &premier_temps, debuts[t + 1]);
            });
        } else {
            for (size_t t = 0; t < taches.size(); ++t)
                place_temps(premier(t), dernier(t), temps_propres, &prochain, temps_propres.size());
        }
    }
    uint64_t cellules_remplies = 0;
    for (const std::unique_ptr<S_FUSION>& fusion : fusions) {
        cellules_remplies += fusion->cellules_remplies;
        fusion->rend_ambiguites();
    }
    return cellules_remplies;
}

namespace {

// A run of a flow of merges in flight: its tree, its own times and, per
// task, the elements waiting for one.
struct S_RUN_EN_VOL {
    uint32_t run = 0;
    S_ARBRE_ROD arbre{};
    std::vector<S_TEMPS_PROPRE> temps_propres;
    std::vector<S_ELEMENTS_A_PLACER> a_placer;
    size_t taches_restantes = 0;
    uint64_t cellules_remplies = 0;

    S_RUN_EN_VOL() = default;
    S_RUN_EN_VOL(const S_RUN_EN_VOL&) = delete;
    S_RUN_EN_VOL& operator=(const S_RUN_EN_VOL&) = delete;
    ~S_RUN_EN_VOL() { detruit_rapport(&arbre); }
};

// Task `indice` of a run in flight.
struct S_TACHE_DE_RUN {
    S_RUN_EN_VOL* run;
    uint32_t indice;
    S_TACHE tache;
};

// An element of the union's top level: whether a task into it is ready or
// being merged, and the tasks of later runs into it, in run order.
struct S_SOMMET {
    bool pris = false;
    std::deque<S_TACHE_DE_RUN> attente;
};

}  // namespace

struct S_FLUX_DE_FUSION::S_ETAT {
    S_ETAT(S_UNION& c, uint32_t en_vol, S_EQUIPE& f, S_EQUIPE& g, size_t par_ouvrier)
        : campagne(c), runs_en_vol(std::max<uint32_t>(en_vol, 1)), flux(f), grande(g),
          temps_par_ouvrier(par_ouvrier), partage{c, {}}, sommet(partage, 0), aide(partage, 0),
          cellules(c.nb_runs, 0)
    {
    }

    S_UNION& campagne;
    uint32_t runs_en_vol;
    S_EQUIPE& flux;    // its lock guards what follows partage
    S_EQUIPE& grande;  // for the runs merged alone
    size_t temps_par_ouvrier;
    S_PARTAGE partage;
    // The calling thread's: the top levels, and the subtrees it merges
    // while it waits.
    S_FUSION sommet;
    S_FUSION aide;
    std::deque<S_TACHE_DE_RUN> pretes;
    std::unordered_map<uint32_t, S_SOMMET> sommets;
    std::map<uint32_t, std::unique_ptr<S_RUN_EN_VOL>> en_vol;
    std::vector<uint64_t> cellules;  // per run merged

    // With garde holding the lock: merges the first ready subtree with
    // fusion; the next task into the same element becomes ready, and the
    // run's last task places its own times and frees its tree. garde holds
    // the lock again on return, or on a throw that is not from fusionne.
    void fait_une_tache(S_FUSION& fusion, std::unique_lock<std::mutex>& garde)
    {
        const S_TACHE_DE_RUN tache = pretes.front();
        pretes.pop_front();
        S_RUN_EN_VOL& r = *tache.run;
        garde.unlock();
        const uint64_t avant = fusion.cellules_remplies;
        fusion.run = r.run;
        fusion.temps_a_placer = &r.a_placer[tache.indice].elements;
        fusion.fusionne(tache.tache);
        fusion.temps_a_placer = nullptr;
        fusion.rend_ambiguites();
        garde.lock();
        r.cellules_remplies += fusion.cellules_remplies - avant;
        S_SOMMET& element = sommets[tache.tache.noeud];
        if (element.attente.empty()) {
            element.pris = false;
        } else {
            pretes.push_back(element.attente.front());
            element.attente.pop_front();
            flux.pour_ouvriers.notify_one();
        }
        if (--r.taches_restantes)
            return;
        // The run's last task: its own times, in one walk, then its tree
        // freed.
        garde.unlock();
        size_t prochain = 0;
        for (const S_ELEMENTS_A_PLACER& a_placer : r.a_placer)
            place_temps(a_placer.elements.data(), a_placer.elements.data() + a_placer.elements.size(),
                        r.temps_propres, &prochain, r.temps_propres.size());
        garde.lock();
        cellules[r.run] = r.cellules_remplies;
        std::unique_ptr<S_RUN_EN_VOL> fini = std::move(en_vol.at(r.run));
        en_vol.erase(r.run);
        garde.unlock();
        fini.reset();
        flux.pour_appelant.notify_all();
        garde.lock();
    }

    // In the calling thread, with garde holding the lock: waits until
    // pret(), merging the ready subtrees meanwhile.
    template <typename T_PRET>
    void attend_en_aidant(std::unique_lock<std::mutex>& garde, T_PRET pret)
    {
        while (!pret()) {
            if (!pretes.empty())
                fait_une_tache(aide, garde);
            else
                flux.attend(flux.pour_appelant, garde, [&] { return pret() || !pretes.empty(); });
        }
    }
};

S_FLUX_DE_FUSION::S_FLUX_DE_FUSION(S_UNION& campagne, uint32_t runs_en_vol, S_EQUIPE& flux, S_EQUIPE& grande,
                                   size_t temps_par_ouvrier)
    : etat(std::make_unique<S_ETAT>(campagne, runs_en_vol, flux, grande, temps_par_ouvrier))
{
    campagne.noeuds.fixe_les_blocs();
    campagne.listes.fixe_les_blocs();
    campagne.cellules.fixe_les_blocs();
    campagne.presents.fixe_les_blocs();
}

S_FLUX_DE_FUSION::~S_FLUX_DE_FUSION() = default;

void S_FLUX_DE_FUSION::ajoute_run(S_ARBRE_ROD& arbre, std::vector<S_TEMPS_PROPRE>& temps_propres,
                                  uint32_t run)
{
    S_ETAT& e = *etat;
    auto nouveau = std::make_unique<S_RUN_EN_VOL>();
    nouveau->run = run;
    nouveau->arbre = arbre;
    arbre = S_ARBRE_ROD{};
    const bool grand =
        temps_propres.size() >= OUVRIERS_D_UN_GRAND_RUN * std::max<size_t>(e.temps_par_ouvrier, 1);
    {
        // A large run is merged by the team once the runs before it are.
        std::unique_lock<std::mutex> garde(e.flux.verrou);
        e.attend_en_aidant(garde, [&] { return e.en_vol.size() < (grand ? 1 : e.runs_en_vol); });
    }
    if (grand) {
        e.cellules[run] =
            fusionne_run(e.campagne, nouveau->arbre.racine, temps_propres, run, e.grande, e.temps_par_ouvrier);
        return;
    }
    note_fusion(e.campagne, run);
    // The times kept until the run's last task.
    nouveau->temps_propres = std::move(temps_propres);
    std::vector<S_TACHE> taches;
    e.sommet.run = run;
    e.sommet.aligne_en_taches(0, nouveau->arbre.racine, taches);
    e.sommet.rend_ambiguites();
    if (taches.empty())
        return;
    S_RUN_EN_VOL& r = *nouveau;
    r.a_placer.resize(taches.size());
    r.taches_restantes = taches.size();
    {
        std::lock_guard<std::mutex> garde(e.flux.verrou);
        e.en_vol.emplace(run, std::move(nouveau));
        for (uint32_t t = 0; t < uint32_t(taches.size()); ++t) {
            S_SOMMET& sommet = e.sommets[taches[t].noeud];
            const S_TACHE_DE_RUN tache{&r, t, taches[t]};
            if (sommet.pris) {
                sommet.attente.push_back(tache);
            } else {
                sommet.pris = true;
                e.pretes.push_back(tache);
            }
        }
    }
    e.flux.pour_ouvriers.notify_all();
}

void S_FLUX_DE_FUSION::attend_les_runs()
{
    S_ETAT& e = *etat;
    std::unique_lock<std::mutex> garde(e.flux.verrou);
    e.attend_en_aidant(garde, [&] { return e.en_vol.empty(); });
}

void S_FLUX_DE_FUSION::travaille()
{
    S_ETAT& e = *etat;
    S_FUSION fusion(e.partage, 0);
    std::unique_lock<std::mutex> garde(e.flux.verrou);
    for (;;) {
        e.flux.attend(e.flux.pour_ouvriers, garde, [&] { return !e.pretes.empty(); });
        e.fait_une_tache(fusion, garde);
    }
}

uint64_t S_FLUX_DE_FUSION::cellules_remplies(uint32_t run) const
{
    return etat->cellules[run];
}
