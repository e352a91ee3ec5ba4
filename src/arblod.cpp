// Report trees: quoted parameter n of a line text, element records,
// destruction and the merge of per-file trees into the comparison tree.
#include "arblod.h"

#include "merge_steps.h"
#include "work_team.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string.h>
#include <vector>

// ---------------------------------------------------------------------------
// Quoted parameter n of a line text: the reference extraction, for the tests

const char* recherche_nieme_parametre(T_ENTIER_POSITIF n, const char* chaine_origine)
{
    assert(chaine_origine);
    if (n == 0 || !*chaine_origine)
        return nullptr;
    S_CURSEUR_PARAMETRES parametres = parametres_de(chaine_origine);
    const char* contenu;
    do
        contenu = parametre_suivant(&parametres);
    while (--n && !parametres.dernier);
    return contenu;
}

T_VOID extrait_nieme_parametre(T_ENTIER_POSITIF n, char* destination, const char* chaine_origine)
{
    if (destination)
        copie_parametre(recherche_nieme_parametre(n, chaine_origine), destination);
}

// ---------------------------------------------------------------------------
// Creation

const char* mot_cle_type(T_TYPE_ROD type)
{
    switch (type) {
    case ELT_MESSAGE: return "MESSAGE";
    case ELT_SEND: return "SEND";
    case ELT_PRINT: return "PRINT";
    case ELT_SCENARIO: return "SCENARIO";
    default: return nullptr;
    }
}

T_VOID affecte_nouveau_elt_rod(PU_ELTS_ROD noeud, T_TYPE_ROD type, const char* label, int32_t valeur,
                               T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods)
{
    assert(noeud.u_elt);
    S_ELT_ROD* elt = noeud.u_elt;
    assert(nb_rods < COLONNES_A_PART);
    elt->type = type;
    elt->label = label;
    elt->suivant.u_elt = nullptr;
    elt->colonne = nb_rods ? num_rod : AUCUNE_COLONNE;
    elt->colonnes = nullptr;
    elt->valeur = nb_rods ? valeur : 0;
}

S_ELT_ROD* cree_elt_rod(S_ARENE_ROD* arene, T_TYPE_ROD type, const char* label, int32_t valeur,
                        T_ENTIER_POSITIF num_rod, T_ENTIER_POSITIF nb_rods)
{
    assert(num_rod < nb_rods);
    PU_ELTS_ROD elt;
    elt.u_elt = static_cast<S_ELT_ROD*>(alloue_arene(arene, sizeof(S_ELT_ROD)));
    affecte_nouveau_elt_rod(elt, type, label, valeur, num_rod, nb_rods);
    return elt.u_elt;
}

S_SCENARIO_ROD* cree_scenario(S_ARENE_ROD* arene, const char* label, int32_t valeur, PU_ELTS_ROD debut,
                              PU_ELTS_ROD elts, PU_ELTS_ROD fin, T_ENTIER_POSITIF num_rod,
                              T_ENTIER_POSITIF nb_rods)
{
    assert(num_rod < nb_rods);
    PU_ELTS_ROD scenario;
    scenario.u_scenario = static_cast<S_SCENARIO_ROD*>(alloue_arene(arene, sizeof(S_SCENARIO_ROD)));
    affecte_nouveau_elt_rod(scenario, ELT_SCENARIO, label, valeur, num_rod, nb_rods);
    scenario.u_scenario->debut = debut;
    scenario.u_scenario->elts = elts;
    scenario.u_scenario->fin = fin;
    return scenario.u_scenario;
}

static S_BLOC_ROD* cree_bloc(S_ARENE_ROD* arene, T_TYPE_ROD type, const char* label, PU_ELTS_ROD fils)
{
    PU_ELTS_ROD bloc;
    bloc.u_bloc = static_cast<S_BLOC_ROD*>(alloue_arene(arene, sizeof(S_BLOC_ROD)));
    affecte_nouveau_elt_rod(bloc, type, label, 0, 0, 0);
    bloc.u_bloc->fils = fils;
    return bloc.u_bloc;
}

S_BLOC_ROD* cree_procedure(S_ARENE_ROD* arene, const char* label, PU_ELTS_ROD fils)
{
    return cree_bloc(arene, ELT_PROCEDURE, label, fils);
}

S_BLOC_ROD* cree_waittil(S_ARENE_ROD* arene, const char* label, PU_ELTS_ROD fils)
{
    return cree_bloc(arene, ELT_WAITTIL, label, fils);
}

// ---------------------------------------------------------------------------
// Destruction

T_VOID detruit_rapport(S_ARBRE_ROD* arbre)
{
    if (!arbre)
        return;
    libere_arene(&arbre->arene);
    arbre->racine.u_elt = nullptr;
}

// ---------------------------------------------------------------------------
// Accessors

T_TYPE_ROD type_elt(const S_ROD_COMPARE* elt)
{
    return elt ? elt->type : T_TYPE_ROD(0);
}

const char* label_elt(const S_ROD_COMPARE* elt)
{
    return elt ? elt->label : nullptr;
}

// The column count of an element whose values are in its colonnes block.
static T_ENTIER_POSITIF nb_colonnes(const S_ELT_ROD* elt)
{
    return reinterpret_cast<const T_ENTIER_POSITIF*>(elt->colonnes)[-1];
}

// The presence bits behind the numbers of every column.
static unsigned char* presences(const S_ELT_ROD* elt)
{
    return reinterpret_cast<unsigned char*>(elt->colonnes + nb_colonnes(elt));
}

T_BOOLEAN valeur_elt(const S_ROD_COMPARE* elt, T_ENTIER_POSITIF colonne, int32_t* valeur)
{
    if (!elt || colonne >= COLONNES_A_PART)
        return 0;
    if (elt->colonne == COLONNES_A_PART) {
        if (colonne >= nb_colonnes(elt) || !(presences(elt)[colonne / 8] & (1u << colonne % 8)))
            return 0;
        *valeur = elt->colonnes[colonne];
        return 1;
    }
    if (elt->colonne != colonne)
        return 0;
    *valeur = elt->valeur;
    return 1;
}

S_CASES_ELT cases_elt(const S_ROD_COMPARE* elt, T_ENTIER_POSITIF nb)
{
    S_CASES_ELT cases{AUCUNE_COLONNE, 0, 0, nullptr, nullptr};
    if (elt && elt->colonne == COLONNES_A_PART) {
        cases.nb_tenues = std::min(nb, nb_colonnes(elt));
        cases.valeurs = elt->colonnes;
        cases.presences = presences(elt);
    } else if (elt && elt->colonne < nb) {
        cases.seule = elt->colonne;
        cases.valeur = elt->valeur;
    }
    return cases;
}

S_ROD_COMPARE* suivant_elt(const S_ROD_COMPARE* elt)
{
    return elt ? elt->suivant.u_elt : nullptr;
}

static const S_SCENARIO_ROD* comme_scenario(const S_ROD_COMPARE* elt)
{
    return elt && elt->type == ELT_SCENARIO ? reinterpret_cast<const S_SCENARIO_ROD*>(elt) : nullptr;
}

static const S_BLOC_ROD* comme_bloc(const S_ROD_COMPARE* elt, T_TYPE_ROD type)
{
    return elt && elt->type == type ? reinterpret_cast<const S_BLOC_ROD*>(elt) : nullptr;
}

S_ROD_COMPARE* debut_scenario(const S_ROD_COMPARE* elt)
{
    const S_SCENARIO_ROD* scenario = comme_scenario(elt);
    return scenario ? scenario->debut.u_elt : nullptr;
}

S_ROD_COMPARE* elts_scenario(const S_ROD_COMPARE* elt)
{
    const S_SCENARIO_ROD* scenario = comme_scenario(elt);
    return scenario ? scenario->elts.u_elt : nullptr;
}

S_ROD_COMPARE* fin_scenario(const S_ROD_COMPARE* elt)
{
    const S_SCENARIO_ROD* scenario = comme_scenario(elt);
    return scenario ? scenario->fin.u_elt : nullptr;
}

S_ROD_COMPARE* fils_procedure(const S_ROD_COMPARE* elt)
{
    const S_BLOC_ROD* bloc = comme_bloc(elt, ELT_PROCEDURE);
    return bloc ? bloc->fils.u_elt : nullptr;
}

S_ROD_COMPARE* fils_waittil(const S_ROD_COMPARE* elt)
{
    const S_BLOC_ROD* bloc = comme_bloc(elt, ELT_WAITTIL);
    return bloc ? bloc->fils.u_elt : nullptr;
}

// ---------------------------------------------------------------------------
// Merge

// Stores valeur in column numero of nb_rods of a comparison element. The
// first value stays in place; the second one makes room for every column.
static T_VOID affecte_valeur(S_ARENE_ROD* arene, S_ELT_ROD* elt, T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods,
                             int32_t valeur)
{
    if (elt->colonne == AUCUNE_COLONNE) {
        elt->colonne = numero;
        elt->valeur = valeur;
        return;
    }
    if (elt->colonne != COLONNES_A_PART) {
        const size_t taille = sizeof(T_ENTIER_POSITIF) + nb_rods * sizeof(int32_t) + (nb_rods + 7) / 8;
        auto* bloc = static_cast<T_ENTIER_POSITIF*>(alloue_arene(arene, taille));
        bloc[0] = nb_rods;
        const T_ENTIER_POSITIF premiere = elt->colonne;
        const int32_t premiere_valeur = elt->valeur;
        elt->colonnes = reinterpret_cast<int32_t*>(bloc + 1);
        elt->colonne = COLONNES_A_PART;
        memset(presences(elt), 0, (nb_rods + 7) / 8);
        elt->colonnes[premiere] = premiere_valeur;
        presences(elt)[premiere / 8] |= uint8_t(1u << premiere % 8);
    }
    elt->colonnes[numero] = valeur;
    presences(elt)[numero / 8] |= uint8_t(1u << numero % 8);
}

// The child lists of an element, as the links that hold them; none for
// plain elements.
static size_t liens_des_listes_filles(S_ELT_ROD* elt, PU_ELTS_ROD* listes[3])
{
    PU_ELTS_ROD handle;
    handle.u_elt = elt;
    switch (elt->type) {
    case ELT_SCENARIO:
        listes[0] = &handle.u_scenario->debut;
        listes[1] = &handle.u_scenario->elts;
        listes[2] = &handle.u_scenario->fin;
        return 3;
    case ELT_PROCEDURE:
    case ELT_WAITTIL:
        listes[0] = &handle.u_bloc->fils;
        return 1;
    default:
        return 0;
    }
}

// A copy of one element in the arena, with empty child lists; the label is
// the loading's, shared.
static PU_ELTS_ROD copie_elt(S_ARENE_ROD* arene, const S_ELT_ROD* elt)
{
    size_t taille;
    switch (elt->type) {
    case ELT_SCENARIO: taille = sizeof(S_SCENARIO_ROD); break;
    case ELT_PROCEDURE:
    case ELT_WAITTIL: taille = sizeof(S_BLOC_ROD); break;
    default: taille = sizeof(S_ELT_ROD); break;
    }
    PU_ELTS_ROD copie;
    copie.u_elt = static_cast<S_ELT_ROD*>(alloue_arene(arene, taille));
    memcpy(copie.u_elt, elt, taille);
    copie.u_elt->suivant.u_elt = nullptr;
    PU_ELTS_ROD* listes[3];
    for (size_t i = liens_des_listes_filles(copie.u_elt, listes); i-- > 0;)
        listes[i]->u_elt = nullptr;
    return copie;
}

// Copies the list that starts at *lien, everything below it included, into
// the arena and links the copy in its place.
static T_VOID recopie_liste(S_ARENE_ROD* arene, PU_ELTS_ROD* lien)
{
    struct S_A_COPIER {
        PU_ELTS_ROD* destination;
        PU_ELTS_ROD source;
    };
    std::vector<S_A_COPIER> a_copier{{lien, *lien}};
    while (!a_copier.empty()) {
        S_A_COPIER liste = a_copier.back();
        a_copier.pop_back();
        for (PU_ELTS_ROD source = liste.source; source.u_elt; source = source.u_elt->suivant) {
            *liste.destination = copie_elt(arene, source.u_elt);
            PU_ELTS_ROD* listes_copie[3];
            PU_ELTS_ROD* listes_source[3];
            liens_des_listes_filles(source.u_elt, listes_source);
            for (size_t i = liens_des_listes_filles(liste.destination->u_elt, listes_copie); i-- > 0;)
                a_copier.push_back({listes_copie[i], *listes_source[i]});
            liste.destination = &liste.destination->u_elt->suivant;
        }
    }
}

// Whether the lists given, with everything below them, hold more than
// limite elements; counts no further than needed to tell.
static bool plus_de_elements(std::vector<PU_ELTS_ROD> a_compter, size_t limite)
{
    size_t nombre = 0;
    while (!a_compter.empty()) {
        PU_ELTS_ROD liste = a_compter.back();
        a_compter.pop_back();
        for (; liste.u_elt; liste = liste.u_elt->suivant) {
            if (++nombre > limite)
                return true;
            PU_ELTS_ROD* filles[3];
            for (size_t i = liens_des_listes_filles(liste.u_elt, filles); i-- > 0;)
                a_compter.push_back(*filles[i]);
        }
    }
    return false;
}

T_VOID affecte_nieme_sous_elt(S_FUSION_ROD* fusion, PU_ELTS_ROD pu_elt_global, PU_ELTS_ROD pt_elt_rapport)
{
    assert(pu_elt_global.u_elt);
    assert(pt_elt_rapport.u_elt);
    assert(pu_elt_global.u_elt->type == pt_elt_rapport.u_elt->type);
    assert(!strcmp (pu_elt_global.u_elt->label, pt_elt_rapport.u_elt->label));
    PU_ELTS_ROD* globales[3];
    PU_ELTS_ROD* filles[3];
    liens_des_listes_filles(pt_elt_rapport.u_elt, filles);
    for (size_t i = liens_des_listes_filles(pu_elt_global.u_elt, globales); i-- > 0;)
        if (filles[i]->u_elt)
            fusion->a_fusionner.push_back({globales[i], *filles[i]});
}

S_INDEX_COMPARAISON::S_INDEX_COMPARAISON() : listes(new S_INDEX_LISTES) {}
S_INDEX_COMPARAISON::~S_INDEX_COMPARAISON() = default;

static bool meme_cle(const S_ELT_ROD* a, const S_ELT_ROD* b)
{
    return a->type == b->type && a->label == b->label;
}

// The index of the list held by tete, new and empty when it has none
// (borrows both).
static S_INDEX_LISTE* index_de_liste(S_INDEX_LISTES* index, const PU_ELTS_ROD* tete)
{
    std::lock_guard<std::mutex> verrou(index->verrou);
    return &index->par_tete[tete];
}

// Records the elements that joined the list held by tete since the index
// was last used (borrows both).
static T_VOID rattrape_index(S_INDEX_LISTE* index, PU_ELTS_ROD* tete)
{
    PU_ELTS_ROD elt = index->elements.empty() ? *tete : index->elements.back()->suivant;
    for (; elt.u_elt; elt = elt.u_elt->suivant) {
        assert(index->elements.size() < UINT32_MAX);
        index->positions[{elt.u_elt->label, elt.u_elt->type}].push_back(uint32_t(index->elements.size()));
        index->elements.push_back(elt.u_elt);
    }
}

// The link to the first element of elt's kind and label at ordinal position
// or after it in the list held by tete, or the link at the end of the list
// when there is none; its ordinal in *ordinal. The index is up to date
// (borrows all).
static PU_ELTS_ROD* cherche_dans_index(S_INDEX_LISTE* index, PU_ELTS_ROD* tete, const S_ELT_ROD* elt,
                                       uint32_t position, uint32_t* ordinal)
{
    uint32_t trouve = uint32_t(index->elements.size());
    const auto cle = index->positions.find({elt->label, elt->type});
    if (cle != index->positions.end()) {
        const auto apres = std::lower_bound(cle->second.begin(), cle->second.end(), position);
        if (apres != cle->second.end())
            trouve = *apres;
    }
    *ordinal = trouve;
    return trouve ? &index->elements[trouve - 1]->suivant : tete;
}

// Merges one per-file list into the comparison list held by tete; answers
// how many per-file elements found their match. Each per-file element
// matches the first comparison element of its kind and label from the
// cursor on, and the cursor moves past it: elements before the cursor are
// closed to matching in this merge.
static size_t fusionne_liste(S_FUSION_ROD* fusion, PU_ELTS_ROD* tete, PU_ELTS_ROD rapport)
{
    size_t trouves = 0;
    PU_ELTS_ROD* curseur = tete;
    uint32_t position = 0;           // ordinal of the cursor's element
    S_INDEX_LISTE* index = nullptr;  // the list's, from its first long walk on
    for (PU_ELTS_ROD elt = rapport; elt.u_elt; elt = elt.u_elt->suivant) {
        PU_ELTS_ROD* lien = curseur;
        uint32_t ordinal = position;
        while (lien->u_elt && !meme_cle(lien->u_elt, elt.u_elt)) {
            if (ordinal - position == PAS_AVANT_INDEX) {
                // A long walk: the index tells where the match stands
                // without walking what lies before it.
                if (!index) {
                    index = index_de_liste(fusion->index, tete);
                    rattrape_index(index, tete);
                }
                lien = cherche_dans_index(index, tete, elt.u_elt, position, &ordinal);
                break;
            }
            lien = &lien->u_elt->suivant;
            ++ordinal;
        }
        if (!lien->u_elt) {
            // No match: from here on nothing of this list can match, since
            // the cursor would stand behind the new element, at the end. The
            // rest of the list moves over as it is, with everything below it.
            *lien = elt;
            fusion->deplacees.push_back(lien);
            break;
        }
        ++trouves;
        // The next elements of both lists and their cells are wanted soon,
        // and trees are too large for the caches: fetch them while this one
        // is merged.
        if (elt.u_elt->suivant.u_elt)
            __builtin_prefetch(elt.u_elt->suivant.u_elt);
        if (const S_ELT_ROD* prochain = lien->u_elt->suivant.u_elt) {
            // The one after it too, so that reading this one's cells next
            // time finds it fetched.
            if (prochain->suivant.u_elt)
                __builtin_prefetch(prochain->suivant.u_elt);
            if (prochain->colonne == COLONNES_A_PART) {
                __builtin_prefetch(prochain->colonnes + fusion->numero, 1);
                __builtin_prefetch(presences(prochain) + fusion->numero / 8, 1);
            }
        }
        if (elt.u_elt->colonne != AUCUNE_COLONNE)
            affecte_valeur(fusion->arene, lien->u_elt, fusion->numero, fusion->nb_rods, elt.u_elt->valeur);
        // Plain elements have no child lists to merge.
        if (elt.u_elt->type == ELT_SCENARIO || elt.u_elt->type == ELT_PROCEDURE ||
            elt.u_elt->type == ELT_WAITTIL)
            affecte_nieme_sous_elt(fusion, *lien, elt);
        curseur = &lien->u_elt->suivant;
        position = ordinal + 1;
    }
    return trouves;
}

// Merges the lists queued in fusion and those below them, till none is
// left; answers how many per-file elements found their match.
static size_t fusionne_listes(S_FUSION_ROD* fusion)
{
    size_t trouves = 0;
    while (!fusion->a_fusionner.empty()) {
        const S_LISTE_A_FUSIONNER liste = fusion->a_fusionner.back();
        fusion->a_fusionner.pop_back();
        trouves += fusionne_liste(fusion, liste.tete, liste.rapport);
    }
    return trouves;
}

// What one thread of the team brings back from a merge.
struct S_PART_OUVRIER {
    S_ARENE_ROD arene{};  // a team thread's, kept across merges
    size_t trouves = 0;
    std::vector<PU_ELTS_ROD*> deplacees;
};

struct S_EQUIPE_INTERNE {
    S_REGLAGES_FUSION reglages;
    S_EQUIPE ouvriers;
    // One share per thread of the team, the calling thread's first.
    std::vector<S_PART_OUVRIER> parts;

    // The merge being shared: the lists that the top-level merge queued,
    // taken one by one, each with all below it, by whichever thread is free.
    const std::vector<S_LISTE_A_FUSIONNER>* listes = nullptr;
    S_INDEX_LISTES* index = nullptr;
    T_ENTIER_POSITIF numero = 0;
    T_ENTIER_POSITIF nb_rods = 0;
    std::atomic<size_t> prochaine{0};

    explicit S_EQUIPE_INTERNE(const S_REGLAGES_FUSION& r)
        : reglages(r), ouvriers(r.nb_ouvriers), parts(ouvriers.taille())
    {
    }
};

// One thread's share of the merge being shared, its cells in arene (borrows
// all); once a thread has failed, the others take no more lists.
static T_VOID prend_part(S_EQUIPE_INTERNE* equipe, S_ARENE_ROD* arene, S_PART_OUVRIER* part)
{
    S_FUSION_ROD fusion{arene, equipe->index, equipe->numero, equipe->nb_rods, {}, {}};
    for (size_t i; !equipe->ouvriers.en_echec() &&
                   (i = equipe->prochaine.fetch_add(1, std::memory_order_relaxed)) < equipe->listes->size();) {
        fusion.a_fusionner.push_back((*equipe->listes)[i]);
        part->trouves += fusionne_listes(&fusion);
    }
    part->deplacees = std::move(fusion.deplacees);
}

S_EQUIPE_FUSION::S_EQUIPE_FUSION(const S_REGLAGES_FUSION& reglages) : interne(new S_EQUIPE_INTERNE(reglages)) {}

S_EQUIPE_FUSION::~S_EQUIPE_FUSION()
{
    for (S_PART_OUVRIER& part : interne->parts)
        libere_arene(&part.arene);
}

size_t ouvriers_de_l_equipe(const S_EQUIPE_FUSION* equipe)
{
    return equipe->interne->ouvriers.ouvriers_demarres();
}

T_VOID rend_arenes_equipe(S_EQUIPE_FUSION* equipe, S_ARENE_ROD* preneur)
{
    for (S_PART_OUVRIER& part : equipe->interne->parts)
        adopte_arene(preneur, &part.arene);
}

// Merges the lists that fusion queued with the team, the calling thread
// taking its share in the comparison tree's own arena; the moved lists of
// every thread join fusion's. Answers how many per-file elements found
// their match.
static size_t fusionne_en_equipe(S_EQUIPE_INTERNE* equipe, S_FUSION_ROD* fusion)
{
    const std::vector<S_LISTE_A_FUSIONNER> listes = std::move(fusion->a_fusionner);
    fusion->a_fusionner.clear();
    equipe->listes = &listes;
    equipe->index = fusion->index;
    equipe->numero = fusion->numero;
    equipe->nb_rods = fusion->nb_rods;
    equipe->prochaine.store(0, std::memory_order_relaxed);
    // The calling thread (0) takes its share in the comparison tree's own
    // arena.
    try {
        equipe->ouvriers.travaille(equipe->ouvriers.taille(), [&](uint32_t ouvrier) {
            prend_part(equipe, ouvrier ? &equipe->parts[ouvrier].arene : fusion->arene, &equipe->parts[ouvrier]);
        });
    } catch (...) {
        for (S_PART_OUVRIER& part : equipe->parts) {
            part.trouves = 0;
            part.deplacees.clear();
        }
        throw;
    }
    size_t trouves = 0;
    for (S_PART_OUVRIER& part : equipe->parts) {
        trouves += part.trouves;
        part.trouves = 0;
    }
    for (S_PART_OUVRIER& part : equipe->parts) {
        fusion->deplacees.insert(fusion->deplacees.end(), part.deplacees.begin(), part.deplacees.end());
        part.deplacees.clear();
    }
    return trouves;
}

// Whether the lists queued by the top-level merge are worth the team.
static bool pour_l_equipe(S_EQUIPE_INTERNE* equipe, const std::vector<S_LISTE_A_FUSIONNER>& listes)
{
    const S_REGLAGES_FUSION& reglages = equipe->reglages;
    if (reglages.nb_ouvriers < 2 || listes.size() < reglages.listes_min)
        return false;
    std::vector<PU_ELTS_ROD> rapports;
    rapports.reserve(listes.size());
    for (const S_LISTE_A_FUSIONNER& liste : listes)
        rapports.push_back(liste.rapport);
    return plus_de_elements(std::move(rapports), reglages.elements_min);
}

T_VOID ajoute_nieme_rapport(S_ARBRE_ROD* global, S_INDEX_COMPARAISON* index, S_EQUIPE_FUSION* equipe,
                            S_ARBRE_ROD* rapport, T_ENTIER_POSITIF numero, T_ENTIER_POSITIF nb_rods)
{
    assert(global && index && equipe && numero < nb_rods);
    S_FUSION_ROD fusion{&global->arene, index->listes.get(), numero, nb_rods, {}, {}};
    size_t trouves = 0;
    if (rapport->racine.u_elt)
        trouves = fusionne_liste(&fusion, &global->racine, rapport->racine);
    // Each list queued belongs to a distinct comparison element: the
    // subtrees the team's threads merge into are apart.
    if (pour_l_equipe(equipe->interne.get(), fusion.a_fusionner))
        trouves += fusionne_en_equipe(equipe->interne.get(), &fusion);
    else
        trouves += fusionne_listes(&fusion);
    // What moved lives in the per-file arena: the comparison tree takes that
    // arena over, or, when most of the per-file tree matched, copies what
    // moved and lets the rest go.
    std::vector<PU_ELTS_ROD> deplacees;
    deplacees.reserve(fusion.deplacees.size());
    for (const PU_ELTS_ROD* lien : fusion.deplacees)
        deplacees.push_back(*lien);
    if (plus_de_elements(std::move(deplacees), trouves))
        adopte_arene(&global->arene, &rapport->arene);
    else
        for (PU_ELTS_ROD* lien : fusion.deplacees)
            recopie_liste(&global->arene, lien);
    rapport->racine.u_elt = nullptr;
}
