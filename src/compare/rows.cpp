#include "rows.h"

#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// The labels met so far under one parent step, with how many times each:
// a short list scanned in order, then an index once it grows long. The
// loading stores each label text once, so labels compare as pointers.
struct S_FRATRIE {
    std::vector<std::pair<const char*, uint32_t>> labels;
    std::unordered_map<const char*, uint32_t> index;
};

constexpr size_t LABELS_SANS_INDEX = 16;

// The occurrence number of one more label under the parent, from 1.
uint32_t compte_occurrence(S_FRATRIE& fratrie, const char* label)
{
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
    const S_ROD_COMPARE* elt;
    uint32_t etape_parent;
    uint32_t groupe;
    uint32_t fratrie;
    bool ferme_fratrie;  // the parent's last list
    size_t largeur_parent;  // characters of the parent's key, 0 at the top level
};

bool a_echapper_dans_cle(unsigned char octet)
{
    return octet < 0x20 || octet == 0x7F || octet == '\\' || octet == '/' || octet == '#';
}

// Writes a label escaped as in keys (pour_cle) or as on a terminal; answers
// its length, and only measures when destination is null.
size_t echappe_label(std::string_view label, bool pour_cle, char* destination)
{
    size_t longueur = 0;
    for (const char c : label) {
        const unsigned char octet = static_cast<unsigned char>(c);
        const bool echappe = pour_cle ? a_echapper_dans_cle(octet) : (octet < 0x20 || octet == 0x7F || octet == '\\');
        char morceau[4];
        size_t taille = 1;
        morceau[0] = c;
        if (echappe) {
            morceau[0] = '\\';
            if (octet == '\t') {
                morceau[1] = 't';
                taille = 2;
            } else if (octet < 0x20 || octet == 0x7F) {
                morceau[1] = 'x';
                morceau[2] = CHIFFRES_HEXA[octet >> 4];
                morceau[3] = CHIFFRES_HEXA[octet & 15];
                taille = 4;
            } else {
                morceau[1] = c;
                taille = 2;
            }
        }
        if (destination)
            std::memcpy(destination + longueur, morceau, taille);
        longueur += taille;
    }
    return longueur;
}

// The bytes of "#n" after the label of occurrence n, none for the first.
size_t longueur_suffixe(uint32_t occurrence)
{
    return occurrence >= 2 ? 1 + nb_caracteres(occurrence) : 0;
}

// Writes the step's text in a key, etape.longueur_texte bytes.
void ecrit_etape(const S_ETAPE_CLE& etape, char* destination)
{
    const size_t suffixe = longueur_suffixe(etape.occurrence);
    const size_t longueur = etape.longueur_texte - suffixe;
    if (longueur == etape.longueur_label) {
        if (longueur)  // an empty label writes nothing, not even through memcpy
            std::memcpy(destination, etape.label, longueur);
    } else
        echappe_label(std::string_view(etape.label, etape.longueur_label), true, destination);
    if (suffixe) {
        destination[longueur] = '#';
        uint32_t n = etape.occurrence;
        for (size_t i = suffixe - 1; i > 0; --i, n /= 10)
            destination[longueur + i] = char('0' + n % 10);
    }
}

// What the steps of one label share.
struct S_MESURE_LABEL {
    const char* label = nullptr;
    uint32_t longueur = 0;           // in bytes
    uint32_t longueur_echappee = 0;  // in keys, in bytes
    // Bytes that continue UTF-8 sequences: escapes replace ASCII bytes only,
    // so the others are the label's characters on a terminal.
    uint32_t suites = 0;
};

S_MESURE_LABEL mesure_label(std::string_view label)
{
    // Most labels need no escape: one test of each byte tells.
    bool a_echapper = false;
    for (const char c : label)
        a_echapper |= a_echapper_dans_cle(static_cast<unsigned char>(c));
    const size_t longueur_echappee = a_echapper ? echappe_label(label, true, nullptr) : label.size();
    return {label.data(), uint32_t(label.size()), uint32_t(longueur_echappee), uint32_t(nb_suites_utf8(label))};
}

S_ETAPE_CLE etape_de(uint32_t parent, uint32_t occurrence, const S_MESURE_LABEL& mesure)
{
    return {mesure.label, parent, occurrence, mesure.longueur,
            uint32_t(mesure.longueur_echappee + longueur_suffixe(occurrence))};
}

// The measures of the labels met last, found by their pointer: the loading
// stores each label text once, and a campaign has few labels.
class S_MESURES_LABELS {
public:
    const S_MESURE_LABEL& de(const char* label)
    {
        S_MESURE_LABEL& place = places[(uintptr_t(label) * 0x9E3779B97F4A7C15u) >> (64 - BITS_PLACES)];
        if (place.label != label)
            place = mesure_label(label);
        return place;
    }

private:
    static constexpr unsigned BITS_PLACES = 12;
    std::vector<S_MESURE_LABEL> places = std::vector<S_MESURE_LABEL>(size_t(1) << BITS_PLACES);
};

}  // namespace

S_ETAPE_CLE cree_etape(uint32_t parent, uint32_t occurrence, std::string_view label)
{
    return etape_de(parent, occurrence, mesure_label(label));
}

bool mesure_un_temps(T_TYPE_ROD type)
{
    return type == ELT_SCENARIO || type == ELT_SEND || type == ELT_MESSAGE;
}

bool a_un_temps_dans_scenario(T_TYPE_ROD type)
{
    return type == ELT_SEND || type == ELT_MESSAGE;
}

const char* nom_drapeau(T_DRAPEAU drapeau)
{
    switch (drapeau) {
    case T_DRAPEAU::nouveau: return "new";
    case T_DRAPEAU::manquant: return "missing";
    case T_DRAPEAU::regression: return "regression";
    case T_DRAPEAU::amelioration: return "improvement";
    case T_DRAPEAU::change: return "changed";
    default: return "";
    }
}

namespace {

bool donne_une_etape(T_TYPE_ROD type)
{
    return type >= ELT_MESSAGE && type <= ELT_WAITTIL;
}

bool donne_une_ligne(T_TYPE_ROD type)
{
    return donne_une_etape(type) && type != ELT_PROCEDURE && type != ELT_WAITTIL;
}

// The lists under an element whose elements are its step's children, in the
// table's order: a scenario's beginning, elements and end; the elements of a
// procedure or WAITTIL. Answers how many.
uint32_t tetes_des_listes_filles(const S_ROD_COMPARE* elt, T_TYPE_ROD type, const S_ROD_COMPARE* (&listes)[3])
{
    switch (type) {
    case ELT_PROCEDURE: listes[0] = fils_procedure(elt); return 1;
    case ELT_WAITTIL: listes[0] = fils_waittil(elt); return 1;
    case ELT_SCENARIO:
        listes[0] = debut_scenario(elt);
        listes[1] = elts_scenario(elt);
        listes[2] = fin_scenario(elt);
        return 3;
    default: return 0;
    }
}

// A top-level element that gives a step, with its occurrence among the
// top-level labels.
struct S_SOMMET {
    const S_ROD_COMPARE* elt;
    uint32_t occurrence;
};

// Consecutive top-level elements [premier, dernier) and what they give. The
// steps, rows and scenarios of each range are counted first, so that each
// range then fills places of its own in the table; the origins of its rows
// outside every scenario count only when no range before it has them.
struct S_TRANCHE {
    uint32_t premier = 0, dernier = 0;
    uint32_t nb_etapes = 0, nb_lignes = 0, nb_scenarios = 0;
    uint32_t premiere_etape = 0, premiere_ligne = 0, premier_groupe = 0;
    std::vector<int32_t> origines_hors_scenario;
    std::vector<uint8_t> a_origine_hors_scenario;
    size_t largeur_cle_maximale = 0;
};

void compte_tranche(const std::vector<S_SOMMET>& sommets, S_TRANCHE& tranche)
{
    // Counted apart from the ranges beside it, which other threads count.
    uint32_t etapes = 0, lignes = 0, scenarios = 0;
    std::vector<const S_ROD_COMPARE*> listes;
    const auto compte = [&](const S_ROD_COMPARE* elt) {
        const T_TYPE_ROD type = type_elt(elt);
        if (!donne_une_etape(type))
            return;
        ++etapes;
        lignes += donne_une_ligne(type);
        scenarios += type == ELT_SCENARIO;
        const S_ROD_COMPARE* filles[3];
        for (uint32_t f = 0, n = tetes_des_listes_filles(elt, type, filles); f < n; ++f)
            listes.push_back(filles[f]);
    };
    for (uint32_t i = tranche.premier; i < tranche.dernier; ++i) {
        compte(sommets[i].elt);
        while (!listes.empty()) {
            const S_ROD_COMPARE* elt = listes.back();
            listes.pop_back();
            for (; elt; elt = suivant_elt(elt))
                compte(elt);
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

    uint32_t ouvre_fratrie()
    {
        if (fratries_ouvertes == fratries.size())
            fratries.emplace_back();
        S_FRATRIE& fratrie = fratries[fratries_ouvertes];
        fratrie.labels.clear();
        if (!fratrie.index.empty())
            fratrie.index = {};
        return uint32_t(fratries_ouvertes++);
    }
};

// Fills the steps and rows of the range's elements at the range's places;
// borrows the table, whose arrays have their final sizes, and writes only
// the range's places (a_origine: per group and run, whether the group has
// its origin in the run yet).
void remplit_tranche(S_TABLE& table, std::vector<uint8_t>& a_origine, const std::vector<S_SOMMET>& sommets,
                     S_TRANCHE& tranche, S_REMPLISSAGE& etat)
{
    const uint32_t nb_runs = table.nb_runs;
    tranche.origines_hors_scenario.assign(nb_runs, 0);
    tranche.a_origine_hors_scenario.assign(nb_runs, 0);
    uint32_t etape_suivante = tranche.premiere_etape;
    uint32_t ligne_suivante = tranche.premiere_ligne;
    uint32_t groupe_suivant = tranche.premier_groupe;
    size_t largeur_cle_maximale = 0;

    // One element with a step, under its parent: its step, its row, the
    // lists of its children to walk.
    const auto ajoute = [&](const S_ROD_COMPARE* elt, T_TYPE_ROD type, uint32_t occurrence,
                            const S_RESTE_LISTE& reste) {
        const S_MESURE_LABEL& mesure = etat.mesures_labels.de(label_elt(elt));
        const uint32_t etape = etape_suivante++;
        S_ETAPE_CLE& pas = table.etapes[etape];
        pas = etape_de(reste.etape_parent, occurrence, mesure);
        const size_t largeur = reste.largeur_parent + (reste.etape_parent == AUCUN ? 0 : 1) +
                               pas.longueur_texte - mesure.suites;
        uint32_t groupe = reste.groupe;
        if (donne_une_ligne(type)) {
            largeur_cle_maximale = std::max(largeur_cle_maximale, largeur);
            const uint32_t ligne = ligne_suivante++;
            if (type == ELT_SCENARIO) {
                groupe = groupe_suivant++;
                table.scenarios[groupe] = ligne;
            }
            table.lignes[ligne] = {elt, etape, groupe};
            if (a_un_temps_dans_scenario(type)) {
                int32_t* origines = groupe ? &table.origines[size_t(groupe) * nb_runs]
                                           : tranche.origines_hors_scenario.data();
                uint8_t* a = groupe ? &a_origine[size_t(groupe) * nb_runs] : tranche.a_origine_hors_scenario.data();
                for (uint32_t run = 0; run < nb_runs; ++run)
                    if (!a[run] && valeur_elt(elt, run, &origines[run]))
                        a[run] = 1;
            }
        }
        const S_ROD_COMPARE* filles[3];
        const uint32_t n = tetes_des_listes_filles(elt, type, filles);
        if (n) {
            // Pushed last to first, walked first to last; the lists of one
            // parent count their labels together.
            const uint32_t fratrie = etat.ouvre_fratrie();
            for (uint32_t f = n; f-- > 0;)
                etat.a_parcourir.push_back({filles[f], etape, groupe, fratrie, f == n - 1, largeur});
        }
    };

    for (uint32_t i = tranche.premier; i < tranche.dernier; ++i) {
        const S_ROD_COMPARE* sommet = sommets[i].elt;
        ajoute(sommet, type_elt(sommet), sommets[i].occurrence, {nullptr, AUCUN, 0, 0, false, 0});
        while (!etat.a_parcourir.empty()) {
            const S_RESTE_LISTE reste = etat.a_parcourir.back();
            if (!reste.elt) {
                if (reste.ferme_fratrie)
                    --etat.fratries_ouvertes;
                etat.a_parcourir.pop_back();
                continue;
            }
            etat.a_parcourir.back().elt = suivant_elt(reste.elt);
            const T_TYPE_ROD type = type_elt(reste.elt);
            if (donne_une_etape(type))
                ajoute(reste.elt, type, compte_occurrence(etat.fratries[reste.fratrie], label_elt(reste.elt)), reste);
        }
    }
    tranche.largeur_cle_maximale = largeur_cle_maximale;
}

}  // namespace

S_TABLE construit_table(const S_ROD_COMPARE* arbre, uint32_t nb_runs, uint32_t reference, double seuil,
                        uint32_t nb_fils)
{
    S_TABLE table;
    table.nb_fils = std::max<uint32_t>(nb_fils, 1);
    table.nb_runs = nb_runs;
    table.reference = reference;
    table.seuil = seuil;

    // The top level in this thread: its labels counted in order.
    std::vector<S_SOMMET> sommets;
    {
        S_FRATRIE fratrie;
        for (const S_ROD_COMPARE* elt = arbre; elt; elt = suivant_elt(elt))
            if (donne_une_etape(type_elt(elt)))
                sommets.push_back({elt, compte_occurrence(fratrie, label_elt(elt))});
    }
    // Below it, ranges of top-level elements in threads, a few ranges per
    // thread so that large and small subtrees even out.
    constexpr uint32_t TRANCHES_PAR_FIL = 4;
    const uint32_t nb_sommets = uint32_t(sommets.size());
    const uint32_t fils = std::max<uint32_t>(1, std::min<uint32_t>(table.nb_fils, nb_sommets));
    const uint32_t nb_tranches = std::max<uint32_t>(1, std::min(nb_sommets, fils * TRANCHES_PAR_FIL));
    std::vector<S_TRANCHE> tranches(nb_tranches);
    for (uint32_t t = 0; t < nb_tranches; ++t) {
        tranches[t].premier = debut_part(nb_sommets, nb_tranches, t);
        tranches[t].dernier = debut_part(nb_sommets, nb_tranches, t + 1);
    }
    // Each thread takes the next range left until none is.
    const auto chaque_tranche = [&](const std::function<void(S_TRANCHE& tranche, S_REMPLISSAGE& etat)>& traite) {
        std::atomic<uint32_t> suivante{0};
        en_parallele(fils, [&](uint32_t) {
            S_REMPLISSAGE etat;
            for (uint32_t t; (t = suivante.fetch_add(1)) < nb_tranches;)
                traite(tranches[t], etat);
        });
    };

    chaque_tranche([&](S_TRANCHE& tranche, S_REMPLISSAGE&) { compte_tranche(sommets, tranche); });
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
    table.origines.assign(groupes * nb_runs, 0);
    std::vector<uint8_t> a_origine(groupes * nb_runs, 0);

    chaque_tranche([&](S_TRANCHE& tranche, S_REMPLISSAGE& etat) {
        remplit_tranche(table, a_origine, sommets, tranche, etat);
    });
    // The origin of the rows outside every scenario: the first range's
    // that has one, run by run.
    for (uint32_t run = 0; run < nb_runs; ++run)
        for (const S_TRANCHE& tranche : tranches)
            if (tranche.a_origine_hors_scenario[run]) {
                table.origines[run] = tranche.origines_hors_scenario[run];
                break;
            }
    for (const S_TRANCHE& tranche : tranches)
        table.largeur_cle_maximale = std::max(table.largeur_cle_maximale, tranche.largeur_cle_maximale);
    return table;
}

T_TYPE_ROD type_ligne(const S_TABLE& table, uint32_t ligne)
{
    return type_elt(table.lignes[ligne].elt);
}

std::string_view label_ligne(const S_TABLE& table, uint32_t ligne)
{
    const S_ETAPE_CLE& etape = table.etapes[table.lignes[ligne].etape];
    return std::string_view(etape.label, etape.longueur_label);
}

bool mesure(const S_TABLE& table, uint32_t ligne, uint32_t run, int64_t* valeur)
{
    const S_LIGNE& l = table.lignes[ligne];
    int32_t v;
    if (!valeur_elt(l.elt, run, &v))
        return false;
    const bool temps = a_un_temps_dans_scenario(type_elt(l.elt));
    *valeur = temps ? int64_t(v) - table.origines[size_t(l.groupe) * table.nb_runs + run] : v;
    return true;
}

void mesure_ligne(const S_TABLE& table, uint32_t ligne, S_MESURES& mesures)
{
    // Rows are measured in order, and their elements lie apart in memory:
    // the element of a row further on is fetched ahead.
    constexpr uint32_t LIGNES_EN_AVANCE = 8;
    if (table.lignes.size() - ligne > LIGNES_EN_AVANCE)
        __builtin_prefetch(table.lignes[ligne + LIGNES_EN_AVANCE].elt);
    const S_LIGNE& l = table.lignes[ligne];
    mesures.type = type_elt(l.elt);
    if (mesures.presents.size() != table.nb_runs) {
        mesures.presents.resize(table.nb_runs);
        mesures.valeurs.resize(table.nb_runs);
        mesures.nombres.resize(table.nb_runs);
    }
    valeurs_elt(l.elt, table.nb_runs, mesures.presents.data(), mesures.valeurs.data());
    const bool temps = a_un_temps_dans_scenario(mesures.type);
    const int32_t* origines = table.origines.data() + size_t(l.groupe) * table.nb_runs;
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        mesures.nombres[run] = temps ? int64_t(mesures.valeurs[run]) - origines[run] : mesures.valeurs[run];
}

S_CHANGEMENT evalue_changement(T_TYPE_ROD type, bool a_reference, int64_t reference, bool a_valeur,
                               int64_t valeur, double seuil)
{
    S_CHANGEMENT resultat;
    if (!a_reference || !a_valeur) {
        resultat.drapeau = a_valeur ? T_DRAPEAU::nouveau : a_reference ? T_DRAPEAU::manquant : T_DRAPEAU::aucun;
        return resultat;
    }
    resultat.comparable = true;
    resultat.reference = reference;
    resultat.difference = valeur - reference;
    const double taille_reference = std::fabs(double(reference));
    resultat.pourcentage_defini = reference != 0 || resultat.difference == 0;
    const bool au_dela = resultat.difference != 0 &&
                         std::fabs(double(resultat.difference)) * 100.0 > seuil * taille_reference;
    if (au_dela)
        resultat.drapeau = !mesure_un_temps(type)     ? T_DRAPEAU::change
                           : resultat.difference > 0 ? T_DRAPEAU::regression
                                                     : T_DRAPEAU::amelioration;
    return resultat;
}

double pourcentage(const S_CHANGEMENT& changement)
{
    return changement.reference ? double(changement.difference) * 100.0 / std::fabs(double(changement.reference))
                                : 0;
}

S_CHANGEMENT changement(const S_TABLE& table, uint32_t ligne, uint32_t run)
{
    int64_t reference = 0, valeur = 0;
    const bool a_reference = mesure(table, ligne, table.reference, &reference);
    const bool a_valeur = mesure(table, ligne, run, &valeur);
    return evalue_changement(type_ligne(table, ligne), a_reference, reference, a_valeur, valeur, table.seuil);
}

S_CHANGEMENT changement(const S_TABLE& table, const S_MESURES& mesures, uint32_t run)
{
    const uint32_t r = table.reference;
    return evalue_changement(mesures.type, mesures.presents[r], mesures.nombres[r], mesures.presents[run],
                             mesures.nombres[run], table.seuil);
}

T_DRAPEAU pire_drapeau(T_DRAPEAU jusquici, T_DRAPEAU drapeau)
{
    return jusquici == T_DRAPEAU::regression || drapeau == T_DRAPEAU::aucun ? jusquici : drapeau;
}

T_DRAPEAU drapeau_ligne(const S_TABLE& table, uint32_t ligne)
{
    T_DRAPEAU pire = T_DRAPEAU::aucun;
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        if (run != table.reference)
            pire = pire_drapeau(pire, changement(table, ligne, run).drapeau);
    return pire;
}

uint32_t nb_parts(const S_TABLE& table)
{
    // Below this, a thread would cost more than it saves.
    constexpr size_t CELLULES_PAR_PART_MINIMUM = 1 << 16;
    const size_t cellules = table.lignes.size() * size_t(table.nb_runs);
    return uint32_t(std::clamp<size_t>(cellules / CELLULES_PAR_PART_MINIMUM, 1, table.nb_fils));
}

void mesure_en_parallele(const S_TABLE& table,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure)
{
    const uint32_t parts = nb_parts(table);
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    en_parallele(parts, [&](uint32_t part) {
        mesure(debut_part(nb_lignes, parts, part), debut_part(nb_lignes, parts, part + 1), part);
    });
}

void ecrit_en_parallele(
    S_TAMPON& tampon, const S_TABLE& table,
    const std::function<void(S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi)>& ecrit)
{
    // Cells per batch: a batch holds a megabyte or less of text, whatever
    // the number of runs.
    constexpr uint64_t CELLULES_PAR_LOT = 1 << 13;
    const uint32_t lignes_par_lot = uint32_t(std::max<uint64_t>(1, CELLULES_PAR_LOT / table.nb_runs));
    // As many formatting threads as parts: this one, which writes, spends
    // most of its time in the system's copy of the bytes.
    const uint32_t parts = nb_parts(table);
    const uint32_t formateurs = parts > 1 ? parts : 0;
    std::vector<S_SUIVI_LIGNES> suivis(parts);
    formate_en_ordre(tampon, uint32_t(table.lignes.size()), lignes_par_lot, formateurs,
                     [&](S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t formateur) {
                         S_SUIVI_LIGNES& suivi = suivis[formateur];
                         // Sized in the formatting thread, apart from the others'.
                         suivi.changements.resize(table.nb_runs);
                         for (uint32_t ligne = premiere; ligne < derniere; ++ligne)
                             ecrit(sortie, ligne, suivi);
                     });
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
        S_MESURES mesures;
        S_RESUME partie;
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_ligne(table, ligne, mesures);
            for (uint32_t run = 0; run < table.nb_runs; ++run)
                if (run != table.reference)
                    compte_drapeau(partie, changement(table, mesures, run).drapeau);
        }
        parties[part] = partie;
    });
    S_RESUME total;
    for (const S_RESUME& partie : parties)
        ajoute_resume(total, partie);
    total.lignes = table.lignes.size();
    return total;
}

void ajoute_resume(S_RESUME& total, const S_RESUME& partie)
{
    total.regressions += partie.regressions;
    total.manquants += partie.manquants;
    total.nouveaux += partie.nouveaux;
}

void compte_drapeau(S_RESUME& total, T_DRAPEAU drapeau)
{
    switch (drapeau) {
    case T_DRAPEAU::regression: ++total.regressions; break;
    case T_DRAPEAU::manquant: ++total.manquants; break;
    case T_DRAPEAU::nouveau: ++total.nouveaux; break;
    default: break;
    }
}

void ajoute_cle(S_TAMPON& tampon, const S_TABLE& table, uint32_t ligne)
{
    // Measured from the row up, then written from the end of the room taken,
    // so that no list of steps is needed at any depth.
    const uint32_t premiere = table.lignes[ligne].etape;
    size_t longueur = 0;
    for (uint32_t e = premiere; e != AUCUN; e = table.etapes[e].parent)
        longueur += table.etapes[e].longueur_texte + (e == premiere ? 0 : 1);
    char* fin = ajoute_place(tampon, longueur) + longueur;
    for (uint32_t e = premiere; e != AUCUN; e = table.etapes[e].parent) {
        if (e != premiere)
            *--fin = '/';
        fin -= table.etapes[e].longueur_texte;
        ecrit_etape(table.etapes[e], fin);
    }
}

std::string_view cle_suivie(S_CLES_SUIVIES& cles, const S_TABLE& table, uint32_t ligne)
{
    // Steps are numbered in pre-order, so a step's ancestors have smaller
    // numbers: walking up from the row while dropping the kept steps that
    // are larger meets the deepest step both keys share, or the top.
    cles.nouvelles.clear();
    for (uint32_t e = table.lignes[ligne].etape;;) {
        if (!cles.chemin.empty() && (e == AUCUN || cles.chemin.back().etape > e)) {
            cles.chemin.pop_back();
        } else if (e == AUCUN || (!cles.chemin.empty() && cles.chemin.back().etape == e)) {
            break;
        } else {
            cles.nouvelles.push_back(e);
            e = table.etapes[e].parent;
        }
    }
    cles.texte.taille = cles.chemin.empty() ? 0 : cles.chemin.back().fin;
    while (!cles.nouvelles.empty()) {
        const S_ETAPE_CLE& etape = table.etapes[cles.nouvelles.back()];
        size_t largeur = largeur_cle_suivie(cles);
        if (!cles.chemin.empty()) {
            ajoute_octet(cles.texte, '/');
            ++largeur;
        }
        ecrit_etape(etape, ajoute_place(cles.texte, etape.longueur_texte));
        cles.chemin.push_back({cles.nouvelles.back(), cles.texte.taille,
                               largeur + etape.longueur_texte - nb_suites_utf8({etape.label, etape.longueur_label})});
        cles.nouvelles.pop_back();
    }
    return contenu(cles.texte);
}

std::string cle(const S_TABLE& table, uint32_t ligne)
{
    S_TAMPON tampon = tampon_en_memoire();
    ajoute_cle(tampon, table, ligne);
    return std::string(contenu(tampon));
}

void ajoute_echappe(S_TAMPON& tampon, std::string_view texte)
{
    echappe_label(texte, false, ajoute_place(tampon, echappe_label(texte, false, nullptr)));
}
