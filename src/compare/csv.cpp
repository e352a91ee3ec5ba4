// The CSV format (RFC 4180, CRLF line ends, UTF-8): one header row, then one
// row per element with its key, kind, label, zirozev's number and the own
// time of every run, and the changes: per candidate run its change, percent
// and flag (by threshold only), or for sides of several runs each side's
// count, median and spread, the change, percent, p-value, adjusted p-value,
// ratio with its interval and flag. Header cells name the runs by their
// report files, and the test and correction. Labels and file names are
// escaped as in the text table: no cell holds a control byte.
#include "compare/writers.h"

#include <cmath>
#include <string>

void ajoute_champ_csv(S_TAMPON& tampon, std::string_view texte)
{
    const bool formule = !texte.empty() && (texte.front() == '=' || texte.front() == '+' || texte.front() == '-' ||
                                            texte.front() == '@' || texte.front() == '\'');
    bool entre_guillemets = !texte.empty() && (texte.front() == ' ' || texte.back() == ' ');
    // Every byte tested without a branch: most fields hold none of these.
    for (const char c : texte)
        entre_guillemets |= (c == ',') | (c == '"');
    if (!entre_guillemets) {
        if (formule)
            ajoute_octet(tampon, '\'');
        ajoute_texte(tampon, texte);
        return;
    }
    ajoute_octet(tampon, '"');
    if (formule)
        ajoute_octet(tampon, '\'');
    size_t debut = 0;
    for (size_t guillemet = texte.find('"'); guillemet != std::string_view::npos;
         guillemet = texte.find('"', debut)) {
        ajoute_texte(tampon, texte.substr(debut, guillemet + 1 - debut));
        ajoute_octet(tampon, '"');
        debut = guillemet + 1;
    }
    ajoute_texte(tampon, texte.substr(debut));
    ajoute_octet(tampon, '"');
}

namespace {

const char FIN_DE_LIGNE[] = "\r\n";

// The header cells of a run: "value run2.rod"; a report file named twice
// gets its run number, an incomplete run says so.
std::vector<std::string> noms_des_runs(const S_TABLE& table, const S_PRESENTATION& presentation)
{
    std::vector<std::string> noms;
    for (uint32_t run = 0; run < table.nb_runs; ++run) {
        std::string nom = presentation.runs[run];
        for (uint32_t autre = 0; autre < run; ++autre)
            if (nom == presentation.runs[autre]) {
                nom += " (run " + std::to_string(run + 1) + ")";
                break;
            }
        if (presentation.etats && (*presentation.etats)[run].etat != T_ETAT_RUN::complet)
            nom += " (incomplete)";
        noms.push_back(nom);
    }
    return noms;
}

void ajoute_titre(S_TAMPON& tampon, S_TAMPON& brouillon, const char* quoi, const std::string& nom)
{
    ajoute_octet(tampon, ',');
    ajoute_champ_csv(tampon, std::string(quoi) + (nom.empty() ? "" : " " + std::string(echappe_dans(brouillon, nom))));
}

void ajoute_nombre_ou_rien(S_TAMPON& tampon, bool present, int64_t nombre)
{
    ajoute_octet(tampon, ',');
    if (present)
        ajoute_entier(tampon, nombre);
}

// The "missing from" cell of sides: the candidate runs (from 1) that lack
// the row, divided by blanks.
void ajoute_runs_sans_la_ligne(S_TAMPON& tampon, const S_TABLE& table, const S_MESURES& mesures,
                               std::vector<uint32_t>& runs)
{
    ajoute_octet(tampon, ',');
    candidats_sans_la_ligne(table, mesures, &runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i)
            ajoute_octet(tampon, ' ');
        ajoute_entier(tampon, runs[i] + 1);
    }
}

// The three cells of a side: its runs with a value, their median (doubled)
// and spread, the last two empty when no run has one.
void ajoute_cote(S_TAMPON& tampon, uint32_t nb_runs, int64_t mediane2, int64_t etendue)
{
    ajoute_octet(tampon, ',');
    ajoute_entier(tampon, nb_runs);
    ajoute_octet(tampon, ',');
    if (nb_runs)
        ajoute_demi(tampon, mediane2, false);
    ajoute_nombre_ou_rien(tampon, nb_runs, etendue);
}

}  // namespace

void ecrit_csv(S_TAMPON& tampon, const S_TABLE& table, const S_PRESENTATION& presentation)
{
    S_TAMPON brouillon = tampon_en_memoire();
    const std::vector<std::string> noms = noms_des_runs(table, presentation);
    ajoute_texte(tampon, "key,type,label");
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_titre(tampon, brouillon, "value", noms[run]);
    for (uint32_t run = 0; run < table.nb_runs; ++run)
        ajoute_titre(tampon, brouillon, "time", noms[run]);
    // A gate that cannot decide (too few runs): the flag columns say so.
    const char* const drapeau = verdict_impossible(table) ? "flag (too few runs)" : "flag";
    if (table.par_cotes) {
        // The p columns name the test and the correction.
        const S_SEUILS& seuils = table.comparaison.seuils;
        const std::string p = std::string("p (") + nom_test(seuils.test) + ")";
        const std::string p_ajuste = std::string("p adjusted (") + nom_correction(seuils.correction) + ")";
        for (const char* titre : {"baseline runs", "baseline median", "baseline spread", "candidate runs",
                                  "candidate median", "candidate spread", "change", "percent", p.c_str(),
                                  p_ajuste.c_str(), "ratio", "ratio low", "ratio high"})
            ajoute_titre(tampon, brouillon, titre, "");
        ajoute_titre(tampon, brouillon, drapeau, "");
        ajoute_titre(tampon, brouillon, "missing from", "");
    } else {
        // One baseline run: the flag columns say that no test decides.
        for (const uint32_t run : table.comparaison.candidats) {
            ajoute_titre(tampon, brouillon, "change", noms[run]);
            ajoute_titre(tampon, brouillon, "percent", noms[run]);
            ajoute_titre(tampon, brouillon, drapeau, noms[run] + " (threshold only)");
        }
    }
    // Last, so that the other columns keep their places: what an ambiguous
    // row's comparison can be.
    if (table.par_cotes)
        ajoute_titre(tampon, brouillon, "ambiguous", "");
    else
        for (const uint32_t run : table.comparaison.candidats)
            ajoute_titre(tampon, brouillon, "ambiguous", noms[run]);
    ajoute_texte(tampon, FIN_DE_LIGNE);

    ecrit_en_parallele(tampon, table, presentation.lignes, [&](S_TAMPON& sortie, uint32_t ligne, S_SUIVI_LIGNES& suivi) {
        mesure_changements(suivi, table, ligne);
        const S_MESURES& mesures = suivi.mesures;
        const T_TYPE_ROD type = mesures.type;
        S_TAMPON& texte = suivi.mesures_texte;
        ajoute_champ_csv(sortie, cle_suivie(suivi, table, ligne));
        ajoute_octet(sortie, ',');
        ajoute_texte(sortie, mot_cle_type(type));
        ajoute_octet(sortie, ',');
        ajoute_champ_csv(sortie, echappe_dans(texte, label_ligne(table, ligne)));
        for (uint32_t run = 0; run < table.nb_runs; ++run)
            ajoute_nombre_ou_rien(sortie, mesures.presents[run], mesures.valeurs[run]);
        for (uint32_t run = 0; run < table.nb_runs; ++run)
            ajoute_nombre_ou_rien(sortie, compare_le_temps_propre(type) && mesures.presents[run], mesures.nombres[run]);
        for (const S_CHANGEMENT& c : suivi.changements) {
            if (table.par_cotes) {
                ajoute_cote(sortie, c.nb_reference, c.reference2, c.etendue_reference);
                ajoute_cote(sortie, c.nb_valeurs, c.valeur2, c.etendue_valeurs);
            }
            ajoute_octet(sortie, ',');
            if (c.comparable)
                ajoute_demi(sortie, c.difference2, false);
            ajoute_octet(sortie, ',');
            if (c.comparable && c.pourcentage_defini)
                ajoute_pourcentage(sortie, c, 2, false);
            if (table.par_cotes)
                for (const double nombre : {c.p, c.p_ajuste, c.rapport, c.rapport_bas, c.rapport_haut}) {
                    ajoute_octet(sortie, ',');
                    if (c.comparable && !std::isnan(nombre))
                        ajoute_nombre(sortie, nombre);
                }
            ajoute_octet(sortie, ',');
            ajoute_texte(sortie, nom_drapeau(c.drapeau));
            if (table.par_cotes)
                ajoute_runs_sans_la_ligne(sortie, table, mesures, suivi.runs);
        }
        for (const S_CHANGEMENT& c : suivi.changements) {
            ajoute_octet(sortie, ',');
            if (!c.ambigu)
                continue;
            // ASCII with a comma, no quote.
            ajoute_octet(sortie, '"');
            ajoute_ambiguite(sortie, c);
            ajoute_octet(sortie, '"');
        }
        ajoute_texte(sortie, FIN_DE_LIGNE);
        vide_si_plein(sortie);
    });
}
