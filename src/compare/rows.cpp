#include "compare/rows.h"

#include "checked_calls.h"
#include "compare/decisions.h"
#include "ordered_output.h"
#include "work_team.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <tuple>
#include <unordered_map>

namespace {

// The elements of one label under a parent that the runs merged at one
// rank created: how many, and how many of them were met so far.
struct S_COMPTE_DE_RANG {
    uint32_t rang;
    uint32_t nombre;
    uint32_t vus;
};

// The labels met so far under one parent step, with how many times each:
// a short list scanned in order, then an index once it grows long. The
// loading stores each label text once, so labels compare as pointers. A
// label whose elements under the parent were created by runs merged at
// different ranks is counted per rank (melanges, ranks ascending): the
// elements of the runs merged first come first, so that an occurrence that
// a later run adds never renumbers those of the runs before it.
struct S_FRATRIE {
    std::vector<std::pair<const char*, uint32_t>> labels;
    std::unordered_map<const char*, uint32_t> index;
    std::unordered_map<const char*, std::vector<S_COMPTE_DE_RANG>> melanges;
};

constexpr size_t LABELS_SANS_INDEX = 16;

// Empties the fratrie and counts per rank the labels of the parent's lists
// (their heads given) that runs of several ranks created.
void prepare_fratrie(S_FRATRIE& fratrie, const S_UNION& campagne, const uint32_t* tetes, uint32_t nb_listes)
{
    fratrie.labels.clear();
    if (!fratrie.index.empty())
        fratrie.index = {};
    if (!fratrie.melanges.empty())
        fratrie.melanges = {};
    // Most parents hold the elements of the runs of one rank only.
    uint32_t premier_rang = AUCUN;
    bool plusieurs_rangs = false;
    for (uint32_t l = 0; l < nb_listes && !plusieurs_rangs; ++l)
        for (uint32_t n = tetes[l]; n != AUCUN && !plusieurs_rangs; n = campagne.noeuds[n].suivant) {
            const uint32_t rang = rang_origine(campagne, campagne.noeuds[n]);
            plusieurs_rangs = premier_rang != AUCUN && rang != premier_rang;
            premier_rang = rang;
        }
    if (!plusieurs_rangs)
        return;
    for (uint32_t l = 0; l < nb_listes; ++l)
        for (uint32_t n = tetes[l]; n != AUCUN; n = campagne.noeuds[n].suivant) {
            const uint32_t rang = rang_origine(campagne, campagne.noeuds[n]);
            std::vector<S_COMPTE_DE_RANG>& comptes = fratrie.melanges[campagne.noeuds[n].label];
            auto place = std::lower_bound(comptes.begin(), comptes.end(), rang,
                                          [](const S_COMPTE_DE_RANG& c, uint32_t r) { return c.rang < r; });
            if (place == comptes.end() || place->rang != rang)
                place = comptes.insert(place, {rang, 0, 0});
            ++place->nombre;
        }
    for (auto it = fratrie.melanges.begin(); it != fratrie.melanges.end();)
        it = it->second.size() < 2 ? fratrie.melanges.erase(it) : std::next(it);
}

// The occurrence number of one more element under the parent, from 1: its
// rank among the elements of its label, those of the runs merged first
// first, each run's in the union's order.
uint32_t compte_occurrence(S_FRATRIE& fratrie, const S_UNION& campagne, const S_NOEUD& noeud)
{
    const char* const label = noeud.label;
    if (!fratrie.melanges.empty()) {
        const auto melange = fratrie.melanges.find(label);
        if (melange != fratrie.melanges.end()) {
            const uint32_t rang = rang_origine(campagne, noeud);
            uint32_t avant = 0;
            for (S_COMPTE_DE_RANG& compte : melange->second) {
                if (compte.rang == rang)
                    return avant + ++compte.vus;
                avant += compte.nombre;
            }
            assert(false);
        }
    }
    if (fratrie.labels.size() < LABELS_SANS_INDEX) {
        for (auto& [connu, nombre] : fratrie.labels)
            if (connu == label)
                return ++nombre;
        fratrie.labels.emplace_back(label, 1);
        if (fratrie.labels.size() == LABELS_SANS_INDEX)
            fratrie.index.insert(fratrie.labels.begin(), fratrie.labels.end());
        return 1;
    }
    return ++fratrie.index[label];
}

// The part of a list still to walk, under its parent step and scenario group.
// Each open parent's labels are counted in its fratrie, from when its first
// list starts to when its last one ends.
struct S_RESTE_LISTE {
    uint32_t noeud;
    uint32_t etape_parent;
    uint32_t groupe;
    uint32_t fratrie;
    bool ferme_fratrie;     // the parent's last list
    size_t largeur_parent;  // characters of the parent's key, 0 at the top level
};

bool donne_une_ligne(const S_NOEUD& noeud)
{
    return noeud.ligne != AUCUN;
}

// The heads of a node's lists, in the table's order; answers how many.
uint32_t tetes_filles(const S_UNION& campagne, const S_NOEUD& noeud, uint32_t (&tetes)[3])
{
    const uint32_t n = listes_filles(noeud);
    for (uint32_t l = 0; l < n; ++l)
        tetes[l] = campagne.listes[noeud.listes + l];
    return n;
}

// A top-level element, with its occurrence among the top-level labels.
struct S_SOMMET {
    uint32_t noeud;
    uint32_t occurrence;
};

// Consecutive top-level elements [premier, dernier) and what they give. The
// steps, rows and scenarios of each range are counted first, so that each
// range then fills places of its own in the table.
struct S_TRANCHE {
    uint32_t premier = 0, dernier = 0;
    uint32_t nb_etapes = 0, nb_lignes = 0, nb_scenarios = 0;
    uint32_t premiere_etape = 0, premiere_ligne = 0, premier_groupe = 0;
    size_t largeur_cle_maximale = 0;
};

void compte_tranche(const S_UNION& campagne, const std::vector<S_SOMMET>& sommets, S_TRANCHE& tranche)
{
    // Counted apart from the ranges beside it, which other threads count.
    uint32_t etapes = 0, lignes = 0, scenarios = 0;
    std::vector<uint32_t> listes;
    const auto compte = [&](uint32_t n) {
        const S_NOEUD& noeud = campagne.noeuds[n];
        ++etapes;
        lignes += donne_une_ligne(noeud);
        scenarios += noeud.type == ELT_SCENARIO;
        uint32_t filles[3];
        for (uint32_t f = 0, nb = tetes_filles(campagne, noeud, filles); f < nb; ++f)
            listes.push_back(filles[f]);
    };
    for (uint32_t i = tranche.premier; i < tranche.dernier; ++i) {
        compte(sommets[i].noeud);
        while (!listes.empty()) {
            uint32_t n = listes.back();
            listes.pop_back();
            for (; n != AUCUN; n = campagne.noeuds[n].suivant)
                compte(n);
        }
    }
    tranche.nb_etapes = etapes;
    tranche.nb_lignes = lignes;
    tranche.nb_scenarios = scenarios;
}

// What a thread keeps from one range it fills to the next.
struct S_REMPLISSAGE {
    // The fratries of the open parents, innermost last; the ones behind them
    // keep their memory for the next.
    std::vector<S_FRATRIE> fratries;
    size_t fratries_ouvertes = 0;
    std::vector<S_RESTE_LISTE> a_parcourir;
    S_MESURES_LABELS mesures_labels;

    // The fratrie of a parent whose lists start at tetes.
    uint32_t ouvre_fratrie(const S_UNION& campagne, const uint32_t* tetes, uint32_t nb_listes)
    {
        if (fratries_ouvertes == fratries.size())
            fratries.emplace_back();
        prepare_fratrie(fratries[fratries_ouvertes], campagne, tetes, nb_listes);
        return uint32_t(fratries_ouvertes++);
    }
};

// Fills the steps and rows of the range's elements at the range's places;
// borrows the table, whose arrays have their final sizes, and writes only
// the range's places.
void remplit_tranche(S_TABLE& table, const std::vector<S_SOMMET>& sommets, S_TRANCHE& tranche,
                     S_REMPLISSAGE& etat)
{
    const S_UNION& campagne = *table.campagne;
    uint32_t etape_suivante = tranche.premiere_etape;
    uint32_t ligne_suivante = tranche.premiere_ligne;
    uint32_t groupe_suivant = tranche.premier_groupe;
    size_t largeur_cle_maximale = 0;

    // One element under its parent: its step, its row, the lists of its
    // children to walk.
    const auto ajoute = [&](uint32_t n, uint32_t occurrence, const S_RESTE_LISTE& reste) {
        const S_NOEUD& noeud = campagne.noeuds[n];
        const S_MESURE_LABEL& mesure = etat.mesures_labels.de(noeud.label);
        const uint32_t etape = etape_suivante++;
        S_ETAPE_CLE& pas = table.etapes[etape];
        pas = etape_de(reste.etape_parent, occurrence, mesure);
        const size_t largeur =
            reste.largeur_parent + (reste.etape_parent == AUCUN ? 0 : 1) + pas.largeur_texte;
        uint32_t groupe = reste.groupe;
        if (donne_une_ligne(noeud)) {
            largeur_cle_maximale = std::max(largeur_cle_maximale, largeur);
            const uint32_t ligne = ligne_suivante++;
            if (noeud.type == ELT_SCENARIO) {
                groupe = groupe_suivant++;
                table.scenarios[groupe] = ligne;
            }
            table.lignes[ligne] = {noeud.ligne, etape, groupe, noeud.type};
        }
        uint32_t filles[3];
        const uint32_t nb = tetes_filles(campagne, noeud, filles);
        if (nb) {
            // Pushed last to first, walked first to last; the lists of one
            // parent count their labels together.
            const uint32_t fratrie = etat.ouvre_fratrie(campagne, filles, nb);
            for (uint32_t f = nb; f-- > 0;)
                etat.a_parcourir.push_back({filles[f], etape, groupe, fratrie, f == nb - 1, largeur});
        }
    };

    for (uint32_t i = tranche.premier; i < tranche.dernier; ++i) {
        ajoute(sommets[i].noeud, sommets[i].occurrence, {AUCUN, AUCUN, 0, 0, false, 0});
        while (!etat.a_parcourir.empty()) {
            const S_RESTE_LISTE reste = etat.a_parcourir.back();
            if (reste.noeud == AUCUN) {
                if (reste.ferme_fratrie)
                    --etat.fratries_ouvertes;
                etat.a_parcourir.pop_back();
                continue;
            }
            etat.a_parcourir.back().noeud = campagne.noeuds[reste.noeud].suivant;
            ajoute(reste.noeud, compte_occurrence(etat.fratries[reste.fratrie], campagne, campagne.noeuds[reste.noeud]),
                   reste);
        }
    }
    tranche.largeur_cle_maximale = largeur_cle_maximale;
}

}  // namespace

S_TABLE table_sans_lignes(const S_UNION& campagne, const S_COMPARAISON& comparaison,
                          const S_PARALLELISME& parallelisme)
{
    S_TABLE table;
    table.campagne = &campagne;
    table.parallelisme = parallelisme;
    table.parallelisme.nb_ouvriers = std::max<uint32_t>(parallelisme.nb_ouvriers, 1);
    table.parallelisme.cellules_par_part = std::max<size_t>(parallelisme.cellules_par_part, 1);
    table.parallelisme.cellules_par_lot = std::max<size_t>(parallelisme.cellules_par_lot, 1);
    table.nb_runs = campagne.nb_runs;
    table.comparaison = comparaison;
    table.est_reference.assign(campagne.nb_runs, 0);
    for (const uint32_t run : comparaison.references)
        table.est_reference[run] = 1;
    table.par_cotes = comparaison.references.size() >= 2;
    table.trop_peu_de_runs =
        table.par_cotes && trop_peu_de_runs(comparaison.seuils, uint32_t(comparaison.references.size()),
                                            uint32_t(comparaison.candidats.size()));
    table.a_des_lignes.assign(campagne.nb_runs, 0);
    for (uint32_t run = 0; run < campagne.nb_runs; ++run)
        table.a_des_lignes[run] = run < campagne.cellules_remplies.size() && campagne.cellules_remplies[run];
    for (const uint32_t run : comparaison.references)
        table.references_avec_lignes += table.a_des_lignes[run];
    for (const uint32_t run : comparaison.candidats)
        table.candidats_avec_lignes += table.a_des_lignes[run];
    table.ambiguites = campagne.ambiguites;
    std::sort(table.ambiguites.begin(), table.ambiguites.end(), [](const S_AMBIGUITE& x, const S_AMBIGUITE& y) {
        return std::tie(x.ligne, x.run, x.autre, x.suivants) < std::tie(y.ligne, y.run, y.autre, y.suivants);
    });
    if (!table.ambiguites.empty()) {
        table.lignes_ambigues.assign(campagne.cellules.size() / 64 + 1, 0);
        for (const S_AMBIGUITE& ambiguite : table.ambiguites)
            table.lignes_ambigues[ambiguite.ligne / 64] |= uint64_t(1) << (ambiguite.ligne % 64);
    }
    table.sous_le_minimum =
        std::min(table.references_avec_lignes, table.candidats_avec_lignes) < comparaison.runs_minimum;

    return table;
}

S_TABLE construit_table(const S_UNION& campagne, const S_COMPARAISON& comparaison,
                        const S_PARALLELISME& parallelisme)
{
    S_TABLE table = table_sans_lignes(campagne, comparaison, parallelisme);

    // The top level in this thread: its labels counted in order.
    std::vector<S_SOMMET> sommets;
    {
        S_FRATRIE fratrie;
        prepare_fratrie(fratrie, campagne, &campagne.listes[0], 1);
        for (uint32_t n = campagne.listes[0]; n != AUCUN; n = campagne.noeuds[n].suivant)
            sommets.push_back({n, compte_occurrence(fratrie, campagne, campagne.noeuds[n])});
    }
    // Below it, ranges of top-level elements in threads, a few ranges per
    // thread so that large and small subtrees even out.
    constexpr uint32_t TRANCHES_PAR_OUVRIER = 4;
    const uint32_t nb_sommets = uint32_t(sommets.size());
    const uint32_t ouvriers = std::max<uint32_t>(1, std::min<uint32_t>(table.parallelisme.nb_ouvriers, nb_sommets));
    const uint32_t nb_tranches = std::max<uint32_t>(1, std::min(nb_sommets, ouvriers * TRANCHES_PAR_OUVRIER));
    std::vector<S_TRANCHE> tranches(nb_tranches);
    for (uint32_t t = 0; t < nb_tranches; ++t) {
        tranches[t].premier = debut_part(nb_sommets, nb_tranches, t);
        tranches[t].dernier = debut_part(nb_sommets, nb_tranches, t + 1);
    }
    // Each thread takes the next range left until none is.
    const auto chaque_tranche = [&](const std::function<void(S_TRANCHE& tranche, S_REMPLISSAGE& etat)>& traite) {
        std::atomic<uint32_t> suivante{0};
        en_parallele(ouvriers, [&](uint32_t) {
            S_REMPLISSAGE etat;
            for (uint32_t t; (t = suivante.fetch_add(1)) < nb_tranches;)
                traite(tranches[t], etat);
        });
    };

    chaque_tranche([&](S_TRANCHE& tranche, S_REMPLISSAGE&) { compte_tranche(campagne, sommets, tranche); });
    uint64_t etapes = 0, lignes = 0, groupes = 1;
    for (S_TRANCHE& tranche : tranches) {
        tranche.premiere_etape = uint32_t(etapes);
        tranche.premiere_ligne = uint32_t(lignes);
        tranche.premier_groupe = uint32_t(groupes);
        etapes += tranche.nb_etapes;
        lignes += tranche.nb_lignes;
        groupes += tranche.nb_scenarios;
    }
    // Step numbers are 32 bits, AUCUN apart.
    assert(etapes < AUCUN);
    table.etapes.resize(etapes);
    table.lignes.resize(lignes);
    table.scenarios.resize(groupes);
    chaque_tranche([&](S_TRANCHE& tranche, S_REMPLISSAGE& etat) { remplit_tranche(table, sommets, tranche, etat); });
    for (const S_TRANCHE& tranche : tranches)
        table.largeur_cle_maximale = std::max(table.largeur_cle_maximale, tranche.largeur_cle_maximale);
    acheve_table(table);
    return table;
}

void acheve_table(S_TABLE& table)
{
    if (table.par_cotes)
        decide_lignes(table);
}

bool verdict_impossible(const S_TABLE& table)
{
    return table.comparaison.candidats.empty() || table.trop_peu_de_runs || table.sous_le_minimum;
}

std::string_view label_ligne(const S_TABLE& table, uint32_t ligne)
{
    const S_ETAPE_CLE& etape = table.etapes[table.lignes[ligne].etape];
    return std::string_view(etape.label, etape.longueur_label);
}

bool compare_le_temps_propre(T_TYPE_ROD type)
{
    return type == ELT_SEND || type == ELT_MESSAGE;
}

bool mesure(const S_TABLE& table, uint32_t ligne, uint32_t run, int64_t* valeur)
{
    const S_LIGNE& l = table.lignes[ligne];
    S_CELLULE c;
    if (!cellule(*table.campagne, l.cellules, run, &c))
        return false;
    *valeur = compare_le_temps_propre(l.type) ? c.temps_propre : c.valeur;
    return true;
}

void mesure_ligne(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures)
{
    const S_LIGNE& l = table.lignes[ligne];
    mesures.type = l.type;
    const uint32_t nb_runs = table.nb_runs;
    if (mesures.presents.size() != nb_runs) {
        mesures.presents.resize(nb_runs);
        mesures.valeurs.resize(nb_runs);
        mesures.nombres.resize(nb_runs);
    }
    const bool temps = compare_le_temps_propre(l.type);
    const uint8_t* presents = table.campagne->presents.entree(l.cellules);
    const S_CELLULE* cellules = table.campagne->cellules.entree(l.cellules);
    for (uint32_t run = 0; run < nb_runs; ++run) {
        const bool present = presents[run];
        const S_CELLULE& c = cellules[run];
        mesures.presents[run] = present;
        mesures.valeurs[run] = present ? c.valeur : 0;
        mesures.nombres[run] = present ? (temps ? c.temps_propre : c.valeur) : 0;
    }
    mesures.ambigue = false;
    if (table.ambiguites.empty() || !(table.lignes_ambigues[l.cellules / 64] >> (l.cellules % 64) & 1))
        return;
    const auto autres = std::equal_range(
        table.ambiguites.begin(), table.ambiguites.end(), S_AMBIGUITE{l.cellules, 0, 0, false},
        [](const S_AMBIGUITE& x, const S_AMBIGUITE& y) { return x.ligne < y.ligne; });
    if (autres.first == autres.second)
        return;
    mesures.ambigue = true;
    mesures.ambigus.assign(nb_runs, S_MESURES::AUCUNE);
    mesures.plus_petits.resize(nb_runs);
    mesures.plus_grands.resize(nb_runs);
    const auto ajoute = [&](uint32_t run, int64_t nombre) {
        uint8_t& etat = mesures.ambigus[run];
        if (etat != S_MESURES::AVEC_NOMBRES) {
            mesures.plus_petits[run] = mesures.plus_grands[run] = nombre;
            etat = S_MESURES::AVEC_NOMBRES;
        }
        mesures.plus_petits[run] = std::min(mesures.plus_petits[run], nombre);
        mesures.plus_grands[run] = std::max(mesures.plus_grands[run], nombre);
    };
    const std::vector<uint32_t>& rangs = table.campagne->rang_de_fusion;
    for (auto autre = autres.first; autre != autres.second; ++autre) {
        for (uint32_t run = 0; run < nb_runs; ++run) {
            // The run of the guess, and those that follow it and give one
            // of the two rows a number.
            S_CELLULE c;
            const bool a_l_autre = cellule(*table.campagne, autre->autre, run, &c);
            if (run != autre->run && !(autre->suivants && rangs[run] != AUCUN && rangs[run] > rangs[autre->run] &&
                                       (a_l_autre || mesures.presents[run])))
                continue;
            if (mesures.ambigus[run] == S_MESURES::AUCUNE) {
                mesures.ambigus[run] = S_MESURES::SANS_NOMBRE;
                if (mesures.presents[run])
                    ajoute(run, mesures.nombres[run]);
            }
            if (a_l_autre)
                ajoute(run, temps ? c.temps_propre : c.valeur);
        }
    }
}

namespace {

bool hausse_fatale(const S_TABLE& table, uint32_t ligne)
{
    return !table.hausses_fatales.empty() && table.hausses_fatales[ligne];
}

}  // namespace

namespace {

// Which number of a run's cell a comparison takes: the one of the pairing
// chosen, or for an ambiguous row the smallest or the largest that a pairing
// as good gives.
enum class T_APPARIEMENT_RETENU : uint8_t { choisi, plus_petit, plus_grand };

// Whether the run has a number under that pairing, and which.
bool nombre_retenu(const S_MESURES& mesures, uint32_t run, T_APPARIEMENT_RETENU retenu, int64_t* nombre)
{
    if (retenu != T_APPARIEMENT_RETENU::choisi && mesures.ambigue &&
        mesures.ambigus[run] == S_MESURES::AVEC_NOMBRES) {
        *nombre = retenu == T_APPARIEMENT_RETENU::plus_petit ? mesures.plus_petits[run] : mesures.plus_grands[run];
        return true;
    }
    *nombre = mesures.nombres[run];
    return mesures.presents[run];
}

// The runs' numbers under that pairing into nombres.
void cote(const S_MESURES& mesures, const std::vector<uint32_t>& runs, T_APPARIEMENT_RETENU retenu,
          std::vector<int64_t>& nombres)
{
    nombres.clear();
    for (const uint32_t run : runs) {
        int64_t nombre;
        if (nombre_retenu(mesures, run, retenu, &nombre))
            nombres.push_back(nombre);
    }
}

// The row's comparison c with the runs' numbers under the pairing retained:
// one run against the baseline run, or the sides with the row's decision
// (an ambiguous row's other pairings move its numbers, not its test, which
// the correction counted once), where too few runs for any p below alpha
// flag no change (and without a candidate run nothing is missing from one
// either).
S_CHANGEMENT changement_retenu(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures, uint32_t c, bool fatale,
                               T_APPARIEMENT_RETENU retenu_reference, T_APPARIEMENT_RETENU retenu)
{
    const S_COMPARAISON& comparaison = table.comparaison;
    if (!table.par_cotes) {
        const uint32_t r = comparaison.references[0], run = comparaison.candidats[c];
        int64_t reference, valeur;
        const bool a_reference = nombre_retenu(mesures, r, retenu_reference, &reference);
        const bool a_valeur = nombre_retenu(mesures, run, retenu, &valeur);
        return evalue_changement(mesures.type, a_reference, reference, a_valeur, valeur, comparaison.seuils, fatale);
    }
    cote(mesures, comparaison.references, retenu_reference, mesures.reference);
    cote(mesures, comparaison.candidats, retenu, mesures.candidats);
    S_CHANGEMENT resultat = compare_cotes(mesures.type, mesures.reference.data(), uint32_t(mesures.reference.size()),
                                          mesures.candidats.data(), uint32_t(mesures.candidats.size()),
                                          comparaison.seuils, fatale, table.decisions[ligne]);
    if (table.trop_peu_de_runs && (resultat.comparable || comparaison.candidats.empty()))
        resultat.drapeau = T_DRAPEAU::aucun;
    return resultat;
}

// The ambiguity of comparison c of an ambiguous row, if a run of it is
// ambiguous: its numbers at their smallest and largest, and the flag of the
// pairing worst for the gate. Apart from changement, which most rows leave
// at once.
void note_ambiguite(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures, uint32_t c, bool fatale,
                    S_CHANGEMENT& resultat)
{
    using R = T_APPARIEMENT_RETENU;
    const S_COMPARAISON& comparaison = table.comparaison;
    const auto ambigu = [&](uint32_t run) { return mesures.ambigus[run] != S_MESURES::AUCUNE; };
    // The runs of the comparison on each side.
    std::vector<uint32_t> un_a_un[2];
    const std::vector<uint32_t>* references = &comparaison.references;
    const std::vector<uint32_t>* candidats = &comparaison.candidats;
    if (!table.par_cotes) {
        un_a_un[0] = {comparaison.references[0]};
        un_a_un[1] = {comparaison.candidats[c]};
        references = &un_a_un[0];
        candidats = &un_a_un[1];
    }
    if (std::none_of(references->begin(), references->end(), ambigu) &&
        std::none_of(candidats->begin(), candidats->end(), ambigu))
        return;
    resultat.ambigu = true;
    resultat.drapeau_pire =
        changement_retenu(table, ligne, mesures, c, fatale, R::plus_petit, R::plus_grand).drapeau;
    // The candidates' number (median) at its smallest and largest.
    for (const R retenu : {R::plus_petit, R::plus_grand}) {
        cote(mesures, *candidats, retenu, mesures.candidats);
        if (!mesures.candidats.empty())
            (retenu == R::plus_petit ? resultat.plus_petit2 : resultat.plus_grand2) =
                mediane_double(mesures.candidats.data(), uint32_t(mesures.candidats.size()));
    }
}

}  // namespace

void separe_cotes(const S_TABLE& table, S_MESURES& mesures)
{
    cote(mesures, table.comparaison.references, T_APPARIEMENT_RETENU::choisi, mesures.reference);
    cote(mesures, table.comparaison.candidats, T_APPARIEMENT_RETENU::choisi, mesures.candidats);
}

S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures, uint32_t c)
{
    const bool fatale = hausse_fatale(table, ligne);
    S_CHANGEMENT resultat = changement_retenu(table, ligne, mesures, c, fatale, T_APPARIEMENT_RETENU::choisi,
                                              T_APPARIEMENT_RETENU::choisi);
    // A run that lacks a row is missing it, whatever the number of runs;
    // a regression of the others still shows.
    if (table.par_cotes) {
        resultat.candidats_manquants = candidats_sans_la_ligne(table, mesures, nullptr);
        if (resultat.candidats_manquants && resultat.drapeau != T_DRAPEAU::regression)
            resultat.drapeau = T_DRAPEAU::manquant;
    }
    if (mesures.ambigue)
        note_ambiguite(table, ligne, mesures, c, fatale, resultat);
    return resultat;
}

uint32_t candidats_sans_la_ligne(const S_TABLE& table, const S_MESURES& mesures, std::vector<uint32_t>* runs)
{
    const S_COMPARAISON& comparaison = table.comparaison;
    if (runs)
        runs->clear();
    if (!table.par_cotes)
        return 0;
    bool toutes_les_references = true, une_reference = false, un_candidat = false;
    for (const uint32_t run : comparaison.references) {
        une_reference |= mesures.presents[run] != 0;
        toutes_les_references &= mesures.presents[run] || !table.a_des_lignes[run];
    }
    for (const uint32_t run : comparaison.candidats)
        un_candidat |= mesures.presents[run] != 0;
    if (!une_reference || (!toutes_les_references && un_candidat))
        return 0;
    uint32_t sans = 0;
    for (const uint32_t run : comparaison.candidats)
        if (!mesures.presents[run]) {
            ++sans;
            if (runs)
                runs->push_back(run);
        }
    return sans;
}

S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, uint32_t c)
{
    S_MESURES mesures;
    mesure_ligne(table, ligne, mesures);
    return changement(table, ligne, mesures, c);
}

bool ligne_signalee(const S_TABLE& table, uint32_t ligne)
{
    for (uint32_t c = 0; c < nb_comparaisons(table); ++c) {
        const S_CHANGEMENT changement_c = changement(table, ligne, c);
        if (changement_c.drapeau != T_DRAPEAU::aucun || changement_c.ambigu)
            return true;
    }
    return false;
}

T_DRAPEAU drapeau_ligne(const S_TABLE& table, uint32_t ligne)
{
    T_DRAPEAU pire = T_DRAPEAU::aucun;
    for (uint32_t c = 0; c < nb_comparaisons(table); ++c)
        pire = pire_drapeau(pire, changement(table, ligne, c).drapeau);
    return pire;
}

uint32_t nb_parts(const S_TABLE& table)
{
    const size_t cellules = table.lignes.size() * size_t(table.nb_runs);
    return uint32_t(std::clamp<size_t>(cellules / table.parallelisme.cellules_par_part, 1,
                                       table.parallelisme.nb_ouvriers));
}

void mesure_en_parallele(const S_TABLE& table,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure)
{
    S_EQUIPE equipe(nb_parts(table));
    mesure_en_parallele(table, equipe, mesure);
}

void mesure_en_parallele(const S_TABLE& table, S_EQUIPE& equipe,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure)
{
    // Several ranges per part, each part taking the next one left: rows
    // differ in cost, and a thread the system holds up leaves its share.
    constexpr uint32_t TRANCHES_PAR_PART = 8;
    const uint32_t parts = nb_parts(table);
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    const uint32_t tranches = parts > 1 ? std::max<uint32_t>(1, std::min(nb_lignes, parts * TRANCHES_PAR_PART)) : 1;
    std::atomic<uint32_t> suivante{0};
    equipe.travaille(parts, [&](uint32_t part) {
        for (uint32_t t; (t = suivante.fetch_add(1)) < tranches;)
            mesure(debut_part(nb_lignes, tranches, t), debut_part(nb_lignes, tranches, t + 1), part);
    });
}

std::string_view cle_suivie(S_SUIVI_LIGNES& suivi, const S_TABLE& table, uint32_t ligne)
{
    return cle_suivie(suivi.cles, table.etapes, table.lignes[ligne].etape);
}

void mesure_changements(S_SUIVI_LIGNES& suivi, const S_TABLE& table, uint32_t ligne)
{
    mesure_ligne(table, ligne, suivi.mesures);
    suivi.changements.resize(nb_comparaisons(table));
    for (uint32_t c = 0; c < suivi.changements.size(); ++c)
        suivi.changements[c] = changement(table, ligne, suivi.mesures, c);
}

void ecrit_en_parallele(
    S_TAMPON& tampon, const S_TABLE& table, const std::vector<uint32_t>* lignes,
    const std::function<void(S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi)>& ecrit)
{
    // Cells per batch: a batch holds a megabyte or less of text, whatever
    // the number of runs.
    const uint32_t lignes_par_lot =
        uint32_t(std::max<uint64_t>(1, table.parallelisme.cellules_par_lot / table.nb_runs));
    const uint32_t parts = nb_parts(table);
    std::vector<S_SUIVI_LIGNES> suivis(parts);
    const uint32_t nombre = lignes ? uint32_t(lignes->size()) : uint32_t(table.lignes.size());
    const auto formate = [&](S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t ouvrier) {
        S_SUIVI_LIGNES& suivi = suivis[ouvrier];
        for (uint32_t rang = premiere; rang < derniere; ++rang)
            ecrit(sortie, lignes ? (*lignes)[rang] : rang, suivi);
    };
    if (parts == 1)
        return formate(tampon, 0, nombre, 0);
    // Batches of consecutive rows, formatted by the team into buffers of
    // their own and handed to tampon in order by this thread; a few in
    // flight per thread: while one thread is held up by the system, the
    // others go on with the batches after its own.
    constexpr uint32_t LOTS_EN_VOL_PAR_OUVRIER = 4;
    struct alignas(64) S_LOT {
        S_TAMPON tampon = tampon_en_memoire();
        uint32_t premiere = 0, derniere = 0;
    };
    std::vector<S_LOT> lots(size_t(LOTS_EN_VOL_PAR_OUVRIER) * parts);
    uint32_t prochaine = 0;
    S_EQUIPE equipe(parts);
    ecrit_en_ordre(equipe, lots.size(),
                   {[&](size_t place) {
                        if (prochaine == nombre)
                            return false;
                        lots[place].premiere = prochaine;
                        prochaine = uint32_t(std::min<uint64_t>(nombre, uint64_t(prochaine) + lignes_par_lot));
                        lots[place].derniere = prochaine;
                        return true;
                    },
                    [&](size_t place, uint32_t ouvrier) {
                        formate(lots[place].tampon, lots[place].premiere, lots[place].derniere, ouvrier);
                    },
                    [&](size_t place) {
                        if (!envoie_suite(tampon, lots[place].tampon))
                            erreur_printf("%s");
                    }});
}

void ecrit_resume(S_TAMPON& tampon, const S_RESUME& total, const char* const (&textes)[5])
{
    const uint64_t comptes[] = {total.lignes, total.regressions, total.manquants, total.nouveaux};
    for (size_t i = 0; i < 4; ++i) {
        ajoute_texte(tampon, textes[i]);
        ajoute_entier(tampon, int64_t(comptes[i]));
    }
    ajoute_texte(tampon, textes[4]);
}

S_RESUME resume(const S_TABLE& table)
{
    std::vector<S_RESUME> parties(nb_parts(table));
    mesure_en_parallele(table, [&](uint32_t debut, uint32_t fin, uint32_t part) {
        S_SUIVI_LIGNES suivi;
        S_RESUME partie = parties[part];
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_changements(suivi, table, ligne);
            for (const S_CHANGEMENT& c : suivi.changements)
                compte_changement(partie, c);
        }
        parties[part] = partie;
    });
    S_RESUME total;
    for (const S_RESUME& partie : parties)
        ajoute_resume(total, partie);
    total.lignes = table.lignes.size();
    return total;
}

void ajoute_cle(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne)
{
    ajoute_cle_des_etapes(tampon, table.etapes, table.lignes[ligne].etape);
}

std::string cle(const S_TABLE& table, uint32_t ligne)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_cle(tampon, table, ligne);
    return std::string(contenu(tampon));
}
