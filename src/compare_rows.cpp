#include "compare_rows.h"

#include "loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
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
    static const char chiffres[] = "0123456789ABCDEF";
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
                morceau[2] = chiffres[octet >> 4];
                morceau[3] = chiffres[octet & 15];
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

const char* nom_type(T_TYPE_ROD type)
{
    switch (type) {
    case ELT_MESSAGE: return "MESSAGE";
    case ELT_SEND: return "SEND";
    case ELT_PRINT: return "PRINT";
    case ELT_SCENARIO: return "SCENARIO";
    default: return "";
    }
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

S_TABLE construit_table(const S_ROD_COMPARE* arbre, uint32_t nb_runs, uint32_t reference, double seuil)
{
    S_TABLE table;
    table.nb_runs = nb_runs;
    table.reference = reference;
    table.seuil = seuil;
    table.origines.resize(nb_runs);
    // The fratries of the open parents, innermost last; the ones behind them
    // keep their memory for the next.
    std::vector<S_FRATRIE> fratries(1);
    size_t fratries_ouvertes = 1;
    // Whether each group has its origin in each run yet.
    std::vector<uint8_t> a_origine(nb_runs, 0);
    S_MESURES_LABELS mesures_labels;

    const auto ouvre_fratrie = [&] {
        if (fratries_ouvertes == fratries.size())
            fratries.emplace_back();
        S_FRATRIE& fratrie = fratries[fratries_ouvertes];
        fratrie.labels.clear();
        if (!fratrie.index.empty())
            fratrie.index = {};
        return uint32_t(fratries_ouvertes++);
    };

    std::vector<S_RESTE_LISTE> a_parcourir{{arbre, AUCUN, 0, 0, true, 0}};
    while (!a_parcourir.empty()) {
        const S_RESTE_LISTE reste = a_parcourir.back();
        if (!reste.elt) {
            if (reste.ferme_fratrie)
                --fratries_ouvertes;
            a_parcourir.pop_back();
            continue;
        }
        a_parcourir.back().elt = suivant_elt(reste.elt);
        const T_TYPE_ROD type = type_elt(reste.elt);
        if (type < ELT_MESSAGE || type > ELT_WAITTIL)
            continue;
        const char* label = label_elt(reste.elt);
        const S_MESURE_LABEL& mesure = mesures_labels.de(label);
        const uint32_t etape = uint32_t(table.etapes.size());
        table.etapes.push_back(
            etape_de(reste.etape_parent, compte_occurrence(fratries[reste.fratrie], label), mesure));
        const size_t largeur = reste.largeur_parent + (reste.etape_parent == AUCUN ? 0 : 1) +
                               table.etapes.back().longueur_texte - mesure.suites;

        if (type == ELT_PROCEDURE) {
            a_parcourir.push_back({fils_procedure(reste.elt), etape, reste.groupe, ouvre_fratrie(), true, largeur});
            continue;
        }
        if (type == ELT_WAITTIL) {
            a_parcourir.push_back({fils_waittil(reste.elt), etape, reste.groupe, ouvre_fratrie(), true, largeur});
            continue;
        }
        table.largeur_cle_maximale = std::max(table.largeur_cle_maximale, largeur);
        const uint32_t ligne = uint32_t(table.lignes.size());
        const uint32_t groupe = type == ELT_SCENARIO ? uint32_t(table.scenarios.size()) : reste.groupe;
        table.lignes.push_back({reste.elt, etape, groupe});
        if (a_un_temps_dans_scenario(type))
            for (uint32_t run = 0; run < nb_runs; ++run) {
                const size_t i = size_t(groupe) * nb_runs + run;
                if (!a_origine[i] && valeur_elt(reste.elt, run, &table.origines[i]))
                    a_origine[i] = 1;
            }
        if (type == ELT_SCENARIO) {
            table.scenarios.push_back(ligne);
            table.origines.resize(table.origines.size() + nb_runs);
            a_origine.resize(a_origine.size() + nb_runs, 0);
            const uint32_t fratrie = ouvre_fratrie();
            a_parcourir.push_back({fin_scenario(reste.elt), etape, groupe, fratrie, true, largeur});
            a_parcourir.push_back({elts_scenario(reste.elt), etape, groupe, fratrie, false, largeur});
            a_parcourir.push_back({debut_scenario(reste.elt), etape, groupe, fratrie, false, largeur});
        }
    }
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
    mesures.presents.resize(table.nb_runs);
    mesures.valeurs.resize(table.nb_runs);
    mesures.nombres.resize(table.nb_runs);
    const bool temps = a_un_temps_dans_scenario(mesures.type);
    const int32_t* origines = table.origines.data() + size_t(l.groupe) * table.nb_runs;
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        int32_t valeur = 0;
        mesures.presents[run] = uint8_t(valeur_elt(l.elt, run, &valeur));
        mesures.valeurs[run] = valeur;
        mesures.nombres[run] = temps ? int64_t(valeur) - origines[run] : valeur;
    }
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
    if (resultat.pourcentage_defini)
        resultat.pourcentage = reference ? double(resultat.difference) * 100.0 / taille_reference : 0;
    const bool au_dela = resultat.difference != 0 &&
                         std::fabs(double(resultat.difference)) * 100.0 > seuil * taille_reference;
    if (au_dela)
        resultat.drapeau = !mesure_un_temps(type)     ? T_DRAPEAU::change
                           : resultat.difference > 0 ? T_DRAPEAU::regression
                                                     : T_DRAPEAU::amelioration;
    return resultat;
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
    return uint32_t(std::clamp<size_t>(cellules / CELLULES_PAR_PART_MINIMUM, 1, nombre_de_fils_demande()));
}

namespace {

// Calls traite(debut, fin, part) on parts consecutive ranges of rows
// [premiere, derniere), part 0 in this thread, and waits for all; what a
// part throws (an exhausted heap) is thrown again here, once all are done.
void en_parallele(uint32_t premiere, uint32_t derniere, uint32_t parts,
                  const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& traite)
{
    const auto borne = [&](uint32_t part) {
        return premiere + uint32_t(uint64_t(derniere - premiere) * part / parts);
    };
    std::vector<std::exception_ptr> echecs(parts);
    const auto fait = [&](uint32_t part) {
        try {
            traite(borne(part), borne(part + 1), part);
        } catch (...) {
            echecs[part] = std::current_exception();
        }
    };
    std::vector<std::thread> fils;
    for (uint32_t part = 1; part < parts; ++part) {
        try {
            fils.emplace_back(fait, part);
        } catch (const std::system_error&) {
            // No thread to be had: this part is done here.
            fait(part);
        }
    }
    fait(0);
    for (std::thread& f : fils)
        f.join();
    for (const std::exception_ptr& echec : echecs)
        if (echec)
            std::rethrow_exception(echec);
}

}  // namespace

void mesure_en_parallele(const S_TABLE& table,
                         const std::function<void(uint32_t debut, uint32_t fin, uint32_t part)>& mesure)
{
    en_parallele(0, uint32_t(table.lignes.size()), nb_parts(table), mesure);
}

void ecrit_en_parallele(
    S_TAMPON& tampon, const S_TABLE& table,
    const std::function<void(S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi)>& ecrit)
{
    // Cells per part of a batch: a batch holds a megabyte or two per
    // thread, whatever the number of runs.
    constexpr uint64_t CELLULES_PAR_PART = 1 << 13;
    const uint64_t lignes_par_part = std::max<uint64_t>(1, CELLULES_PAR_PART / table.nb_runs);
    const uint32_t parts = nb_parts(table);
    const uint32_t nb_lignes = uint32_t(table.lignes.size());
    std::vector<S_TAMPON> suites(parts, tampon_en_memoire());
    std::vector<S_SUIVI_LIGNES> suivis(parts);
    for (S_SUIVI_LIGNES& suivi : suivis)
        suivi.changements.resize(table.nb_runs);
    for (uint32_t premiere = 0; premiere < nb_lignes;) {
        const uint32_t derniere = uint32_t(std::min<uint64_t>(nb_lignes, premiere + lignes_par_part * parts));
        // Every part writes into memory, this thread's too: only once the
        // threads are done does anything go out, so that a failed write ends
        // the program with no thread running.
        en_parallele(premiere, derniere, parts, [&](uint32_t debut, uint32_t fin, uint32_t part) {
            for (uint32_t ligne = debut; ligne < fin; ++ligne)
                ecrit(suites[part], ligne, suivis[part]);
        });
        for (S_TAMPON& suite : suites)
            ajoute_suite(tampon, suite);
        premiere = derniere;
    }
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
        for (uint32_t ligne = debut; ligne < fin; ++ligne) {
            mesure_ligne(table, ligne, mesures);
            for (uint32_t run = 0; run < table.nb_runs; ++run)
                if (run != table.reference)
                    compte_drapeau(parties[part], changement(table, mesures, run).drapeau);
        }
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
