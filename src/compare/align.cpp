#include "align.h"

#include <cassert>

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

uint32_t cree_noeud(S_UNION& campagne, const S_ELT_ROD* elt)
{
    S_NOEUD noeud{elt->label, elt->type, AUCUN, AUCUN, AUCUN};
    if (const uint32_t listes = nb_listes(elt->type)) {
        noeud.listes = uint32_t(campagne.listes.size());
        for (uint32_t l = 0; l < listes; ++l)
            campagne.listes.push_back(AUCUN);
    }
    if (donne_une_ligne(elt->type)) {
        noeud.ligne = campagne.nb_lignes++;
        const size_t debut = size_t(noeud.ligne) * campagne.nb_runs;
        campagne.cellules.resize(debut + campagne.nb_runs);
        campagne.presents.resize(debut + campagne.nb_runs);
        for (uint32_t run = 0; run < campagne.nb_runs; ++run)
            campagne.presents[debut + run] = 0;
    }
    // Node numbers are 32 bits, AUCUN apart.
    assert(campagne.noeuds.size() < AUCUN);
    campagne.noeuds.push_back(noeud);
    return uint32_t(campagne.noeuds.size() - 1);
}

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

struct S_FUSION {
    S_FUSION(S_UNION& c, const std::vector<S_TEMPS_PROPRE>& t, uint32_t r) : campagne(c), temps_propres(t), run(r) {}

    S_UNION& campagne;
    const std::vector<S_TEMPS_PROPRE>& temps_propres;
    uint32_t run;
    size_t prochain_temps = 0;
    uint64_t cellules_remplies = 0;
    // The lists open from the top level, innermost last; the ones behind
    // them keep their memory for the next.
    std::vector<S_CADRE> cadres;
    size_t profondeur = 0;
    std::vector<uint32_t> liste_union;
    std::vector<uint64_t> jetons_union, jetons_run;
    std::vector<uint32_t> correspondances;
    std::vector<T_APPARIEMENT> appariements;
    S_ESPACE_ALIGNEMENT espace;

    void ouvre(uint32_t liste, PU_ELTS_ROD tete)
    {
        if (profondeur == cadres.size())
            cadres.emplace_back();
        S_CADRE& cadre = cadres[profondeur++];
        cadre.liste = liste;
        cadre.tete = tete;
        cadre.aligne = false;
        cadre.position = 0;
    }

    void aligne(S_CADRE& cadre)
    {
        cadre.elts.clear();
        jetons_run.clear();
        for (const S_ELT_ROD* elt = cadre.tete.u_elt; elt; elt = elt->suivant.u_elt) {
            cadre.elts.push_back(elt);
            jetons_run.push_back(jeton(elt->type, elt->label));
        }
        liste_union.clear();
        jetons_union.clear();
        for (uint32_t n = campagne.listes[cadre.liste]; n != AUCUN; n = campagne.noeuds[n].suivant) {
            liste_union.push_back(n);
            jetons_union.push_back(jeton(campagne.noeuds[n].type, campagne.noeuds[n].label));
        }
        if (jetons_union == jetons_run) {
            cadre.noeuds = liste_union;
            return;
        }
        const uint32_t nu = uint32_t(liste_union.size()), nr = uint32_t(cadre.elts.size());
        aligne_sequences(jetons_union.data(), nu, jetons_run.data(), nr, correspondances, appariements, espace);
        cadre.noeuds.resize(nr);
        bool nouveaux = false;
        for (uint32_t j = 0; j < nr; ++j) {
            nouveaux |= correspondances[j] == AUCUN;
            cadre.noeuds[j] = correspondances[j] != AUCUN ? liste_union[correspondances[j]]
                                                          : cree_noeud(campagne, cadre.elts[j]);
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

    void note_cellule(const S_ELT_ROD* elt, uint32_t noeud)
    {
        const uint32_t ligne = campagne.noeuds[noeud].ligne;
        S_CELLULE cellule{0, 0};
        if (elt->type == ELT_SEND || elt->type == ELT_MESSAGE) {
            // Own times come in the file's order, which is the pre-order of
            // the tree; those of elements that are not in it are passed over.
            while (prochain_temps < temps_propres.size() && temps_propres[prochain_temps].elt != elt)
                ++prochain_temps;
            assert(prochain_temps < temps_propres.size());
            cellule.temps_propre = temps_propres[prochain_temps++].temps;
        }
        if (ligne == AUCUN || !valeur_elt(elt, run, &cellule.valeur))
            return;
        const size_t place = size_t(ligne) * campagne.nb_runs + run;
        campagne.cellules[place] = cellule;
        campagne.presents[place] = 1;
        ++cellules_remplies;
    }

    void fusionne(PU_ELTS_ROD racine)
    {
        ouvre(0, racine);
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
            PU_ELTS_ROD tetes[3];
            const uint32_t n = tetes_filles(elt, tetes);
            // Opened last to first, walked first to last (cadre is not used
            // past here: opening may move it).
            for (uint32_t l = n; l-- > 0;)
                ouvre(campagne.noeuds[noeud].listes + l, tetes[l]);
        }
    }
};

}  // namespace

S_UNION cree_union(uint32_t nb_runs)
{
    S_UNION campagne;
    campagne.nb_runs = nb_runs;
    campagne.listes.push_back(AUCUN);
    return campagne;
}

uint32_t listes_filles(const S_NOEUD& noeud)
{
    return nb_listes(noeud.type);
}

uint64_t fusionne_run(S_UNION& campagne, PU_ELTS_ROD racine, const std::vector<S_TEMPS_PROPRE>& temps_propres,
                      uint32_t run)
{
    S_FUSION fusion(campagne, temps_propres, run);
    fusion.fusionne(racine);
    return fusion.cellules_remplies;
}
