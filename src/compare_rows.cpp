#include "compare_rows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Which step of a label under a parent: the occurrences met so far.
struct S_LABEL_SOUS_PARENT {
    uint32_t parent;
    std::string_view label;
    bool operator==(const S_LABEL_SOUS_PARENT& autre) const
    {
        return parent == autre.parent && label == autre.label;
    }
};

struct S_HACHE_LABEL {
    size_t operator()(const S_LABEL_SOUS_PARENT& cle) const
    {
        return std::hash<std::string_view>()(cle.label) ^ (size_t(cle.parent) * 0x9E3779B97F4A7C15ull);
    }
};

// The part of a list still to walk, under its parent step and scenario group.
struct S_RESTE_LISTE {
    const S_ROD_COMPARE* elt;
    uint32_t etape_parent;
    uint32_t groupe;
};

bool a_echapper_dans_cle(unsigned char octet)
{
    return octet < 0x20 || octet == 0x7F || octet == '\\' || octet == '/' || octet == '#';
}

// Writes a label escaped as in keys, or counts its bytes when tampon is null.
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

size_t nb_chiffres(uint32_t n)
{
    size_t chiffres = 1;
    while (n >= 10) {
        n /= 10;
        ++chiffres;
    }
    return chiffres;
}

// The step's text in a key; its length when destination is null.
size_t ecrit_etape(const S_ETAPE_CLE& etape, char* destination)
{
    size_t longueur = echappe_label(etape.label, true, destination);
    if (etape.occurrence >= 2) {
        const size_t chiffres = nb_chiffres(etape.occurrence);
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
    std::unordered_map<S_LABEL_SOUS_PARENT, uint32_t, S_HACHE_LABEL> occurrences;
    // The first SEND or MESSAGE value of each group, per run.
    std::vector<int64_t> origines(nb_runs);
    std::vector<uint8_t> a_origine(nb_runs, 0);

    std::vector<S_RESTE_LISTE> a_parcourir{{arbre, AUCUN, 0}};
    while (!a_parcourir.empty()) {
        const S_RESTE_LISTE reste = a_parcourir.back();
        if (!reste.elt) {
            a_parcourir.pop_back();
            continue;
        }
        a_parcourir.back().elt = suivant_elt(reste.elt);
        const T_TYPE_ROD type = type_elt(reste.elt);
        if (type < ELT_MESSAGE || type > ELT_WAITTIL)
            continue;
        const std::string_view label = label_elt(reste.elt);
        const uint32_t etape = uint32_t(table.etapes.size());
        const uint32_t occurrence = ++occurrences[{reste.etape_parent, label}];
        table.etapes.push_back({reste.etape_parent, occurrence, label});

        if (type == ELT_PROCEDURE) {
            a_parcourir.push_back({fils_procedure(reste.elt), etape, reste.groupe});
            continue;
        }
        if (type == ELT_WAITTIL) {
            a_parcourir.push_back({fils_waittil(reste.elt), etape, reste.groupe});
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
            a_parcourir.push_back({fin_scenario(reste.elt), etape, groupe});
            a_parcourir.push_back({elts_scenario(reste.elt), etape, groupe});
            a_parcourir.push_back({debut_scenario(reste.elt), etape, groupe});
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
        longueur += ecrit_etape(table.etapes[e], nullptr) + (e == premiere ? 0 : 1);
    const size_t debut = tampon.octets.size();
    tampon.octets.resize(debut + longueur);
    size_t fin = debut + longueur;
    for (uint32_t e = premiere; e != AUCUN; e = table.etapes[e].parent) {
        if (e != premiere)
            tampon.octets[--fin] = '/';
        const size_t taille = ecrit_etape(table.etapes[e], nullptr);
        fin -= taille;
        ecrit_etape(table.etapes[e], &tampon.octets[fin]);
    }
}

std::string cle(const S_TABLE& table, uint32_t ligne)
{
    S_TAMPON tampon;
    tampon.vers_sortie = false;
    ajoute_cle(tampon, table, ligne);
    return tampon.octets;
}

void ajoute_echappe(S_TAMPON& tampon, std::string_view texte)
{
    const size_t debut = tampon.octets.size();
    tampon.octets.resize(debut + echappe_label(texte, false, nullptr));
    echappe_label(texte, false, &tampon.octets[debut]);
}
