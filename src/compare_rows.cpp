#include "compare_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// The labels met so far under one parent step, with how many times each:
// a short list scanned in order, then an index once it grows long.
struct S_FRATRIE {
    std::vector<std::pair<std::string_view, uint32_t>> labels;
    std::unordered_map<std::string_view, uint32_t> index;
};

constexpr size_t LABELS_SANS_INDEX = 16;

// The occurrence number of one more label under the parent, from 1.
uint32_t compte_occurrence(S_FRATRIE& fratrie, std::string_view label)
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

// The step's text in a key; its length when destination is null.
size_t ecrit_etape(const S_ETAPE_CLE& etape, char* destination)
{
    if (etape.texte_tel_quel && destination) {
        std::memcpy(destination, etape.label.data(), etape.label.size());
        return etape.label.size();
    }
    size_t longueur = echappe_label(etape.label, true, destination);
    if (etape.occurrence >= 2) {
        const size_t chiffres = nb_caracteres(etape.occurrence);
        if (destination) {
            destination[longueur] = '#';
            uint32_t n = etape.occurrence;
            for (size_t i = chiffres; i > 0; --i, n /= 10)
                destination[longueur + i] = char('0' + n % 10);
        }
        longueur += 1 + chiffres;
    }
    return longueur;
}

}  // namespace

S_ETAPE_CLE cree_etape(uint32_t parent, uint32_t occurrence, std::string_view label)
{
    S_ETAPE_CLE etape{parent, occurrence, label};
    etape.longueur_texte = uint32_t(ecrit_etape(etape, nullptr));
    etape.texte_tel_quel = etape.longueur_texte == label.size();
    // Escapes replace ASCII bytes only: the bytes that continue UTF-8
    // sequences are all kept.
    etape.largeur_texte = etape.longueur_texte - uint32_t(std::count_if(label.begin(), label.end(), [](char c) {
                              return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                          }));
    return etape;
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
    // The fratries of the open parents, innermost last; the ones behind them
    // keep their memory for the next.
    std::vector<S_FRATRIE> fratries(1);
    size_t fratries_ouvertes = 1;
    // The first SEND or MESSAGE value of each group, per run.
    std::vector<int64_t> origines(nb_runs);
    std::vector<uint8_t> a_origine(nb_runs, 0);

    const auto ouvre_fratrie = [&] {
        if (fratries_ouvertes == fratries.size())
            fratries.emplace_back();
        S_FRATRIE& fratrie = fratries[fratries_ouvertes];
        fratrie.labels.clear();
        if (!fratrie.index.empty())
            fratrie.index = {};
        return uint32_t(fratries_ouvertes++);
    };

    std::vector<S_RESTE_LISTE> a_parcourir{{arbre, AUCUN, 0, 0, true}};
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
        const std::string_view label = label_elt(reste.elt);
        const uint32_t etape = uint32_t(table.etapes.size());
        table.etapes.push_back(cree_etape(reste.etape_parent, compte_occurrence(fratries[reste.fratrie], label), label));

        if (type == ELT_PROCEDURE) {
            a_parcourir.push_back({fils_procedure(reste.elt), etape, reste.groupe, ouvre_fratrie(), true});
            continue;
        }
        if (type == ELT_WAITTIL) {
            a_parcourir.push_back({fils_waittil(reste.elt), etape, reste.groupe, ouvre_fratrie(), true});
            continue;
        }
        const uint32_t ligne = uint32_t(table.lignes.size());
        const uint32_t groupe = type == ELT_SCENARIO ? uint32_t(table.scenarios.size()) : reste.groupe;
        table.lignes.push_back({type, etape, groupe});
        for (uint32_t run = 0; run < nb_runs; ++run) {
            int32_t valeur = 0;
            const bool present = valeur_elt(reste.elt, run, &valeur);
            table.presents.push_back(present);
            table.valeurs.push_back(valeur);
            int64_t temps = 0;
            if (present && a_un_temps_dans_scenario(type)) {
                const size_t i = size_t(reste.groupe) * nb_runs + run;
                if (!a_origine[i]) {
                    a_origine[i] = 1;
                    origines[i] = valeur;
                }
                temps = int64_t(valeur) - origines[i];
            }
            table.temps.push_back(temps);
        }
        if (type == ELT_SCENARIO) {
            table.scenarios.push_back(ligne);
            origines.resize(origines.size() + nb_runs);
            a_origine.resize(a_origine.size() + nb_runs, 0);
            const uint32_t fratrie = ouvre_fratrie();
            a_parcourir.push_back({fin_scenario(reste.elt), etape, groupe, fratrie, true});
            a_parcourir.push_back({elts_scenario(reste.elt), etape, groupe, fratrie, false});
            a_parcourir.push_back({debut_scenario(reste.elt), etape, groupe, fratrie, false});
        }
    }
    return table;
}

bool mesure(const S_TABLE& table, uint32_t ligne, uint32_t run, int64_t* valeur)
{
    const size_t i = table.cellule(ligne, run);
    if (!table.presents[i])
        return false;
    *valeur = a_un_temps_dans_scenario(table.lignes[ligne].type) ? table.temps[i] : table.valeurs[i];
    return true;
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
    return evalue_changement(table.lignes[ligne].type, a_reference, reference, a_valeur, valeur, table.seuil);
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

S_RESUME resume(const S_TABLE& table)
{
    S_RESUME total;
    total.lignes = table.lignes.size();
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne)
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            if (run == table.reference)
                continue;
            switch (changement(table, ligne, run).drapeau) {
            case T_DRAPEAU::regression: ++total.regressions; break;
            case T_DRAPEAU::manquant: ++total.manquants; break;
            case T_DRAPEAU::nouveau: ++total.nouveaux; break;
            default: break;
            }
        }
    return total;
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

size_t largeur_cle(const S_TABLE& table, uint32_t ligne)
{
    const uint32_t premiere = table.lignes[ligne].etape;
    size_t largeur = 0;
    for (uint32_t e = premiere; e != AUCUN; e = table.etapes[e].parent)
        largeur += table.etapes[e].largeur_texte + (e == premiere ? 0 : 1);
    return largeur;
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
