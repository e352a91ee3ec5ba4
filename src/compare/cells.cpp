// Cells and notes that several formats write alike.
#include "compare/writers.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A change's percent as a fraction for ajoute_quotient: 100 times the
// difference over the baseline's size (over 1 from a baseline of 0).
int64_t numerateur_pourcentage(const S_CHANGEMENT& changement)
{
    // Both operands of the quotient are doubled numbers, so the factor 2 cancels: from 200 to 210,
    // difference2 is 20 and reference2 is 400, and 2000 / 400 gives 5 percent.
    return changement.difference2 * 100;
}

// The size is taken without its sign so that the percent keeps the sign of the difference: from
// -50 to -40, 2000 over 100 gives +20, where a signed baseline would turn the rise into a fall.
int64_t denominateur_pourcentage(const S_CHANGEMENT& changement)
{
    // 0 to 0 is the one change from 0 with a percent: 0.
    const int64_t taille_reference = changement.reference2 < 0 ? -changement.reference2 : changement.reference2;
    return std::max<int64_t>(taille_reference, 1);
}

// The most bytes of a doubled number: a sign, the integer, ".5".
constexpr size_t CARACTERES_DEMI_MAX = 1 + CARACTERES_ENTIER_MAX + 2;
// The most bytes of a change cell: the longest flag's name, or the
// difference, " (", the percent, "%)".
constexpr size_t CARACTERES_CHANGEMENT_MAX = CARACTERES_DEMI_MAX + 2 + CARACTERES_QUOTIENT_MAX + 2;

// Writes no terminator and checks no room: the caller's place must hold the whole text. The answer
// is the byte after it, where the next piece goes.
char* ecrit_texte(char* place, const char* texte)
{
    const size_t longueur = std::strlen(texte);
    std::memcpy(place, texte, longueur);
    return place + longueur;
}

char* ecrit_demi(char* place, int64_t double_nombre, bool signe)
{
    // Zero takes no sign even when one is asked for. The minus of a negative number comes from the
    // integer below.
    if (signe && double_nombre > 0)
        *place++ = '+';
    // Only -1 passes this test: its half truncates to 0, which has no sign to print. From -2 down
    // the integer part carries the minus itself, as in -3, whose half is -1 and gives -1.5.
    if (double_nombre < 0 && double_nombre > -2)
        *place++ = '-';  // -0.5
    place = ecrit_entier(place, double_nombre / 2);
    // The remainder of a negative odd number is -1, so the test is against zero and not against 1.
    if (double_nombre % 2)
        place = ecrit_texte(place, ".5");
    return place;
}

// Writes either the flag's name or the figures, and answers the end. ajoute_changement and
// longueur_changement both go through here, so a cell's measured length is that of the cell
// written. A new part must be counted in CARACTERES_CHANGEMENT_MAX, which sizes the room of both.
char* ecrit_changement(char* place, const S_CHANGEMENT& changement)
{
    if (!changement.comparable)
        return ecrit_texte(place, nom_drapeau(changement.drapeau));
    place = ecrit_demi(place, changement.difference2, true);
    place = ecrit_texte(place, " (");
    // A change from 0 to another number has no percent. The denominator would be 1 there, and 0 to
    // 5 would come out as 1000 percent.
    if (!changement.pourcentage_defini)
        return ecrit_texte(place, "n/a)");
    place = ecrit_quotient(place, numerateur_pourcentage(changement), denominateur_pourcentage(changement), 1, true);
    return ecrit_texte(place, "%)");
}

}  // namespace

void ajoute_demi(S_TAMPON& tampon, int64_t double_nombre, bool signe)
{
    ajoute_ecrit(tampon, CARACTERES_DEMI_MAX, [&](char* place) { return ecrit_demi(place, double_nombre, signe); });
}

void ajoute_changement(S_TAMPON& tampon, const S_CHANGEMENT& changement)
{
    ajoute_ecrit(tampon, CARACTERES_CHANGEMENT_MAX, [&](char* place) { return ecrit_changement(place, changement); });
}

// Formats the cell in a scratch array and counts its bytes, so that a column can be sized before
// anything is appended.
size_t longueur_changement(const S_CHANGEMENT& changement)
{
    char brouillon[CARACTERES_CHANGEMENT_MAX];
    return size_t(ecrit_changement(brouillon, changement) - brouillon);
}

// The bounds are doubled numbers, like the rest of a change, and are written without a plus sign.
// When another pairing would make a regression, the note repeats the upper bound as the number
// that does so: "ambiguous: 10 to 12.5, regression at 12.5".
void ajoute_ambiguite(S_TAMPON& tampon, const S_CHANGEMENT& changement)
{
    ajoute_texte(tampon, "ambiguous: ");
    ajoute_demi(tampon, changement.plus_petit2, false);
    ajoute_texte(tampon, " to ");
    ajoute_demi(tampon, changement.plus_grand2, false);
    if (regression_sous_un_autre_appariement(changement)) {
        ajoute_texte(tampon, ", regression at ");
        ajoute_demi(tampon, changement.plus_grand2, false);
    }
}

// The flag to show is not always the stored one: a regression possible under another pairing
// prevails over it, and the change itself is left as it is. Sorting and counting use this flag, so
// that a doubtful row is not passed over.
T_DRAPEAU drapeau_montre(const S_CHANGEMENT& changement)
{
    return regression_sous_un_autre_appariement(changement) ? T_DRAPEAU::regression : changement.drapeau;
}

// Folds the shown flags of a row's changes into the worst one. An empty list gives no flag and no
// ambiguity; ambigue is written in each case and must not be null.
T_DRAPEAU drapeau_montre(const std::vector<S_CHANGEMENT>& changements, bool* ambigue)
{
    T_DRAPEAU drapeau = T_DRAPEAU::aucun;
    *ambigue = false;
    for (const S_CHANGEMENT& c : changements) {
        drapeau = pire_drapeau(drapeau, drapeau_montre(c));
        *ambigue |= c.ambigu;
    }
    return drapeau;
}

void ajoute_note_ambigue(S_TAMPON& tampon, const S_CHANGEMENT& changement)
{
    if (!changement.ambigu)
        return;
    ajoute_texte(tampon, " (");
    ajoute_ambiguite(tampon, changement);
    ajoute_octet(tampon, ')');
}

// With no ambiguous row nothing is written, not even debut and fin, so a caller can pass its
// line's prefix and ending without testing first.
void ajoute_resume_ambigu(S_TAMPON& tampon, const S_RESUME& total, const char* debut, const char* fin)
{
    if (!total.ambigues)
        return;
    ajoute_texte(tampon, debut);
    ajoute_texte(tampon, "ambiguous rows: ");
    ajoute_entier(tampon, int64_t(total.ambigues));
    ajoute_texte(tampon, " (");
    ajoute_entier(tampon, int64_t(total.regressions_ambigues));
    ajoute_texte(tampon, " a regression under another pairing as good)");
    ajoute_texte(tampon, fin);
}

void ajoute_pourcentage(S_TAMPON& tampon, const S_CHANGEMENT& changement, int decimales, bool signe)
{
    ajoute_quotient(tampon, numerateur_pourcentage(changement), denominateur_pourcentage(changement), decimales,
                    signe);
}

// p must lie from 0 to 1. Values that would round to 0.0000 are written as a bound instead, since
// a p-value shown as zero would mislead.
void ajoute_p(S_TAMPON& tampon, double p)
{
    if (p < 0.00005) {
        ajoute_texte(tampon, "<0.0001");
        return;
    }
    // A p-value is at most 1 (the tests clamp it).
    assert(p <= 1);
    // printf's "%.4f" of a number from 0.00005 to 1: its exact binary value
    // rounded to four decimals, an exact half to even, in integers. p is
    // mantisse / 2^decalage with a 53-bit mantissa, so 10000 p needs 67 bits.
    int exposant;
    // frexp gives a fraction from 0.5 up to but not including 1; scaled by 2^53 it is an integer
    // with no bit lost. For p = 0.5 the mantissa is 2^52 and the shift 53, and the product shifted
    // down is 5000.
    const double fraction = std::frexp(p, &exposant);
    const auto mantisse = uint64_t(std::ldexp(fraction, 53));
    const int decalage = 53 - exposant;
    const unsigned __int128 produit = static_cast<unsigned __int128>(mantisse) * 10000u;
    // For p from 0.00005 to 1 the shift runs from 52 to 67, so the unit itself can exceed 64 bits.
    const unsigned __int128 unite = static_cast<unsigned __int128>(1) << decalage;
    // The unit is a power of two, so this mask keeps exactly the part that the shift below drops.
    const unsigned __int128 reste = produit & (unite - 1);
    auto dix_millemes = uint64_t(produit >> decalage);
    // An exact half goes to the even neighbour: 0.03125 is 312.5 ten-thousandths and stays at 312,
    // written 0.0312, while 0.09375 is 937.5 and rises to 938, written 0.0938.
    if (reste > unite / 2 || (reste == unite / 2 && (dix_millemes & 1)))
        ++dix_millemes;
    // The digit before the point is taken here, before the loop uses the number up. It is 1 only
    // for 10000, and the loop then fills the four decimals from the right.
    char texte[6] = {char('0' + dix_millemes / 10000), '.'};
    for (int i = 5; i >= 2; --i, dix_millemes /= 10)
        texte[i] = char('0' + dix_millemes % 10);
    // The array has no terminator, so its length is passed along with it.
    ajoute_texte(tampon, std::string_view(texte, sizeof texte));
}

void ajoute_rapport(S_TAMPON& tampon, double rapport)
{
    constexpr size_t CARACTERES_RAPPORT_MAX = 16;
    ajoute_ecrit(tampon, CARACTERES_RAPPORT_MAX, [rapport](char* place) {
        // Written as a negation so that NaN and infinity take this branch too: the conversion to
        // an integer below is defined only for numbers that fit.
        if (!(rapport < 1e6))
            return std::to_chars(place, place + CARACTERES_RAPPORT_MAX, rapport, std::chars_format::general, 3).ptr;
        // Rounded half up: a ratio is at least 0.
        const auto centiemes = int64_t(rapport * 100 + 0.5);
        place = ecrit_entier(place, centiemes / 100);
        *place++ = '.';
        *place++ = char('0' + centiemes % 100 / 10);
        *place++ = char('0' + centiemes % 10);
        return place;
    });
}

void ajoute_cellule_rapport(S_TAMPON& tampon, const S_CHANGEMENT& changement)
{
    // NaN marks a ratio that could not be had; the cell then stays empty.
    if (!changement.comparable || std::isnan(changement.rapport))
        return;
    ajoute_texte(tampon, "\xC3\x97");
    ajoute_rapport(tampon, changement.rapport);
    // NaN in the lower bound stands for the whole interval being absent: the ratio is then written
    // without brackets.
    if (std::isnan(changement.rapport_bas))
        return;
    ajoute_texte(tampon, " [");
    ajoute_rapport(tampon, changement.rapport_bas);
    ajoute_texte(tampon, ", ");
    ajoute_rapport(tampon, changement.rapport_haut);
    ajoute_octet(tampon, ']');
}

// The case u leaves the switch for the final return, which also serves any value without a case: a
// test added to the enumeration would be called "u" until it gets its own line here.
const char* nom_test(T_TEST test)
{
    switch (test) {
    case T_TEST::modere: return "moderated";
    case T_TEST::welch: return "welch";
    case T_TEST::u: break;
    }
    return "u";
}

const char* nom_correction(T_CORRECTION correction)
{
    return correction == T_CORRECTION::benjamini_hochberg ? "bh" : "none";
}

// Composes one sentence: the test, its fallback, then the correction with the number of rows
// tested. Without sides there is no test to describe, so the sentence ends at the threshold.
void ajoute_methode(S_TAMPON& tampon, const S_TABLE& table)
{
    if (!table.par_cotes) {
        ajoute_texte(tampon, "one baseline run: changes are flagged by threshold only, without a test");
        return;
    }
    const S_SEUILS& seuils = table.comparaison.seuils;
    switch (seuils.test) {
    case T_TEST::modere: {
        // An infinite prior is written as a word because llround has no defined result for it. A
        // finite one is rounded to hundredths first: 3.456 becomes 346 over 100.
        const S_A_PRIORI& a_priori = table.a_priori;
        ajoute_texte(tampon, "moderated t on the logarithms, prior ");
        if (std::isinf(a_priori.ddl))
            ajoute_texte(tampon, "infinite");
        else
            ajoute_quotient(tampon, std::llround(a_priori.ddl * 100), 100, 2, false);
        ajoute_texte(tampon, " df from ");
        ajoute_entier(tampon, int64_t(a_priori.lignes));
        ajoute_texte(tampon, a_priori.lignes == 1 ? " row" : " rows");
        break;
    }
    case T_TEST::welch: ajoute_texte(tampon, "Welch's t on the logarithms"); break;
    case T_TEST::u: ajoute_texte(tampon, "two-sided Mann-Whitney U"); break;
    }
    // Both t tests work on logarithms, which numbers at or below 0 do not have; the sentence names
    // the test used for those rows.
    if (seuils.test != T_TEST::u)
        ajoute_texte(tampon, " (Mann-Whitney U where a number is 0 or below)");
    ajoute_texte(tampon, seuils.correction == T_CORRECTION::benjamini_hochberg ? "; Benjamini-Hochberg over "
                                                                             : "; no correction: each of ");
    ajoute_entier(tampon, int64_t(table.lignes_testees));
    ajoute_texte(tampon, seuils.correction == T_CORRECTION::benjamini_hochberg ? " rows tested"
                                                                             : " rows tested at alpha alone");
}

// An empty answer means that the run is complete, and ajoute_si_incomplet relies on it: a state
// that deserves a note must give some text.
std::string raison_incomplet(const S_ETAT_RUN& etat)
{
    switch (etat.etat) {
    case T_ETAT_RUN::complet: return "";
    case T_ETAT_RUN::non_ouvert: return std::string("cannot be opened: ") + std::strerror(etat.erreur_ouverture);
    case T_ETAT_RUN::sans_marque: return "no report tag \"VEX_\" in its first line";
    case T_ETAT_RUN::non_lu: return "not read: the first report file that opened has no report tag";
    case T_ETAT_RUN::analyse_arretee:
        return etat.ligne_arret ? "the parse stopped at line " + std::to_string(etat.ligne_arret)
                                : std::string("the parse stopped");
    case T_ETAT_RUN::sans_ligne: return "no row";
    }
    return "";
}

// The baseline role is looked up first. A run on neither side gets an empty text, not a null
// pointer.
const char* role_du_run(const S_TABLE& table, uint32_t run)
{
    if (table.est_reference[run])
        return "baseline";
    const std::vector<uint32_t>& candidats = table.comparaison.candidats;
    return std::find(candidats.begin(), candidats.end(), run) != candidats.end() ? "candidate" : "";
}

// The reason goes through ecrit_raison so that each format can write it in its own way. The view
// it receives points into a local string and must not be kept after the call.
void ajoute_si_incomplet(S_TAMPON& tampon, const S_PRESENTATION& presentation, uint32_t run,
                         const std::function<void(S_TAMPON& tampon, std::string_view raison)>& ecrit_raison)
{
    // Without states a run counts as complete, and nothing is written.
    const std::string raison = presentation.etats ? raison_incomplet((*presentation.etats)[run]) : "";
    if (raison.empty())
        return;
    ajoute_texte(tampon, " (incomplete: ");
    ecrit_raison(tampon, raison);
    ajoute_octet(tampon, ')');
}

// apres_nom separates a name from its value, except for the first name, which debut must bring
// with its own separator. Alpha is written only when the sides are tested, as it plays no part
// otherwise.
void ajoute_seuils(S_TAMPON& tampon, const S_TABLE& table, const char* debut, const char* apres_nom)
{
    const S_SEUILS& seuils = table.comparaison.seuils;
    ajoute_texte(tampon, debut);
    ajoute_nombre(tampon, seuils.pourcentage);
    ajoute_texte(tampon, "%, min change");
    ajoute_texte(tampon, apres_nom);
    ajoute_entier(tampon, seuils.changement_minimum);
    if (table.par_cotes) {
        ajoute_texte(tampon, ", alpha");
        ajoute_texte(tampon, apres_nom);
        ajoute_nombre(tampon, seuils.alpha);
    }
}

// Meant for a table that cannot be decided: no candidate, too few runs for the test, or too few
// with rows. The last two can hold together and are then joined by a semicolon.
void ajoute_note_indecision(S_TAMPON& tampon, const S_TABLE& table)
{
    const S_COMPARAISON& comparaison = table.comparaison;
    if (comparaison.candidats.empty())
        return ajoute_texte(tampon, "no candidate run, so nothing is compared: the gate cannot decide");
    const char* separateur = "";
    // "too few runs: 3 baseline and 3 candidate runs ", each reason after
    // the one before.
    const auto trop_peu = [&](uint64_t references, uint64_t candidats) {
        ajoute_texte(tampon, separateur);
        ajoute_texte(tampon, "too few runs: ");
        ajoute_entier(tampon, int64_t(references));
        ajoute_texte(tampon, " baseline and ");
        ajoute_entier(tampon, int64_t(candidats));
        ajoute_texte(tampon, " candidate runs ");
        separateur = "; ";
    };
    // This reason counts the runs named in the comparison, while the next counts those that gave
    // rows, so the two pairs of numbers can differ in one note.
    if (table.trop_peu_de_runs) {
        trop_peu(comparaison.references.size(), comparaison.candidats.size());
        ajoute_texte(tampon, "cannot give a p-value below ");
        ajoute_nombre(tampon, comparaison.seuils.alpha);
        ajoute_texte(tampon, ", so no change is flagged");
    }
    if (table.sous_le_minimum) {
        trop_peu(table.references_avec_lignes, table.candidats_avec_lignes);
        ajoute_texte(tampon, "gave rows, fewer than --min-runs=");
        ajoute_entier(tampon, comparaison.runs_minimum);
        ajoute_texte(tampon, " on a side");
    }
    ajoute_texte(tampon, ": the gate cannot decide");
}

// Runs are numbered from 0 inside and from 1 for the reader: 0, 1 and 2 give "runs 1, 2 and 3".
void ajoute_liste_runs(S_TAMPON& tampon, const std::vector<uint32_t>& runs)
{
    ajoute_texte(tampon, runs.size() == 1 ? "run " : "runs ");
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i)
            ajoute_texte(tampon, i + 1 == runs.size() ? " and " : ", ");
        ajoute_entier(tampon, runs[i] + 1);
    }
}

// Orders changes by importance: a shown regression, then any other flag, then a defined percent,
// then the larger percent, then the larger difference, sizes without their sign. Two equal changes
// give false both ways, so the order is strict and synthetise keeps the first of equals.
bool passe_avant(const S_CHANGEMENT& a, const S_CHANGEMENT& b)
{
    const T_DRAPEAU da = drapeau_montre(a), db = drapeau_montre(b);
    const bool ra = da == T_DRAPEAU::regression, rb = db == T_DRAPEAU::regression;
    if (ra != rb)
        return ra;
    const bool sa = da != T_DRAPEAU::aucun, sb = db != T_DRAPEAU::aucun;
    if (sa != sb)
        return sa;
    if (a.pourcentage_defini != b.pourcentage_defini)
        return a.pourcentage_defini;
    const double pa = std::fabs(pourcentage(a)), pb = std::fabs(pourcentage(b));
    if (pa != pb)
        return pa > pb;
    return std::abs(a.difference2) > std::abs(b.difference2);
}

bool synthese_par_mediane(const S_TABLE& table)
{
    return !table.par_cotes && nb_comparaisons(table) > 1;
}

// Fills the summary of one row from its changes, and from its measures when a median is needed.
// The measures' list of candidates serves as scratch room and is overwritten in that case, so the
// caller must not count on it afterwards.
void synthetise(S_SYNTHESE& synthese, const S_TABLE& table, S_SUIVI_LIGNES& suivi)
{
    const std::vector<S_CHANGEMENT>& changements = suivi.changements;
    // The summary may still hold another row's values: the reset puts back the counts and the
    // AUCUN mark that the loop below starts from.
    synthese = S_SYNTHESE();
    synthese.drapeau = drapeau_montre(changements, &synthese.ambigue);
    for (uint32_t c = 0; c < changements.size(); ++c) {
        const S_CHANGEMENT& changement = changements[c];
        if (changement.comparable &&
            (synthese.run_plus_grand == AUCUN || passe_avant(changement, synthese.plus_grand))) {
            synthese.plus_grand = changement;
            synthese.run_plus_grand = table.par_cotes ? AUCUN : table.comparaison.candidats[c];
        }
    }
    // Counts the changes that share the worst flag, not all those flagged: if the worst is a
    // regression, two regressions beside one change with another flag count 2.
    for (const S_CHANGEMENT& changement : changements)
        synthese.nb_signales += synthese.drapeau != T_DRAPEAU::aucun && drapeau_montre(changement) == synthese.drapeau;
    // With sides, or with a single candidate, the first change is the summary. With no change at
    // all it stays as the reset left it.
    if (!synthese_par_mediane(table)) {
        if (!changements.empty())
            synthese.changement = changements[0];
        return;
    }
    // The candidates' median against the one baseline run, in the room
    // that the sides would use.
    const S_MESURES& mesures = suivi.mesures;
    // This list belongs to the same object as mesures; the loop reads only its presents and
    // nombres, so filling candidats does not disturb what is being read.
    std::vector<int64_t>& nombres = suivi.mesures.candidats;
    nombres.clear();
    for (const uint32_t run : table.comparaison.candidats)
        if (mesures.presents[run])
            nombres.push_back(mesures.nombres[run]);
    // Needs at least one baseline run in the comparison.
    const uint32_t reference = table.comparaison.references[0];
    S_CHANGEMENT& mediane = synthese.changement;
    mediane.nb_reference = mesures.presents[reference];
    mediane.nb_valeurs = uint32_t(nombres.size());
    if (mediane.nb_reference)
        mediane.reference2 = 2 * mesures.nombres[reference];
    if (mediane.nb_valeurs) {
        // The median comes doubled, in the unit of reference2: for 3 and 4 it is 7, that is 3.5.
        mediane.valeur2 = mediane_double(nombres.data(), mediane.nb_valeurs);
        mediane.etendue_valeurs = etendue(nombres.data(), mediane.nb_valeurs);
    }
    // A baseline or candidates without a number leave the difference and the percent unset. No
    // flag is computed for the median: the row's flag comes from the individual runs.
    mediane.comparable = mediane.nb_reference && mediane.nb_valeurs;
    if (mediane.comparable) {
        mediane.difference2 = mediane.valeur2 - mediane.reference2;
        mediane.pourcentage_defini = mediane.reference2 != 0 || mediane.difference2 == 0;
    }
}

// The order of the list is the order of the columns. One baseline against a single candidate needs
// no summary, as its one change says it all, and gets an empty list.
std::vector<T_COLONNE> colonnes_synthese(const S_TABLE& table)
{
    if (table.par_cotes)
        return {T_COLONNE::reference,  T_COLONNE::etendue_reference, T_COLONNE::candidats,
                T_COLONNE::etendue_candidats, T_COLONNE::changement,     T_COLONNE::p,
                T_COLONNE::p_ajuste,   T_COLONNE::rapport};
    if (synthese_par_mediane(table))
        return {T_COLONNE::reference, T_COLONNE::changement, T_COLONNE::etendue_candidats, T_COLONNE::plus_grand,
                T_COLONNE::signales};
    return {};
}

// With sides, baseline, change, adjusted p and ratio remain. The columns of the median summary are
// kept whole.
std::vector<T_COLONNE> colonnes_synthese_terminal(const S_TABLE& table)
{
    std::vector<T_COLONNE> colonnes = colonnes_synthese(table);
    if (table.par_cotes)
        colonnes.erase(std::remove_if(colonnes.begin(), colonnes.end(),
                                      [](T_COLONNE colonne) {
                                          return colonne == T_COLONNE::etendue_reference ||
                                                 colonne == T_COLONNE::candidats ||
                                                 colonne == T_COLONNE::etendue_candidats || colonne == T_COLONNE::p;
                                      }),
                       colonnes.end());
    return colonnes;
}

// Both spreads bear the same title; only the column beside them tells whose spread it is.
const char* titre_colonne(T_COLONNE colonne)
{
    switch (colonne) {
    case T_COLONNE::reference: return "baseline";
    case T_COLONNE::etendue_reference: return "spread";
    case T_COLONNE::candidats: return "candidates";
    case T_COLONNE::etendue_candidats: return "spread";
    case T_COLONNE::changement: return "change";
    case T_COLONNE::p: return "p";
    case T_COLONNE::p_ajuste: return "adjusted";
    case T_COLONNE::rapport: return "ratio";
    case T_COLONNE::plus_grand: return "largest";
    case T_COLONNE::signales: return "flagged";
    }
    return "";
}

// Lists the columns that mix figures with text; any other, including one added later, counts as
// plain numbers.
bool colonne_de_nombres(T_COLONNE colonne)
{
    return colonne != T_COLONNE::changement && colonne != T_COLONNE::plus_grand && colonne != T_COLONNE::signales &&
           colonne != T_COLONNE::rapport;
}

// Writes nothing where the row has no value, so that a missing number is not taken for 0. A change
// that cannot be compared still writes its flag's name.
void ajoute_cellule_synthese(S_TAMPON& tampon, const S_SYNTHESE& synthese, T_COLONNE colonne)
{
    const S_CHANGEMENT& c = synthese.changement;
    switch (colonne) {
    case T_COLONNE::reference: if (c.nb_reference) ajoute_demi(tampon, c.reference2, false); break;
    case T_COLONNE::etendue_reference: if (c.nb_reference) ajoute_entier(tampon, c.etendue_reference); break;
    case T_COLONNE::candidats: if (c.nb_valeurs) ajoute_demi(tampon, c.valeur2, false); break;
    case T_COLONNE::etendue_candidats: if (c.nb_valeurs) ajoute_entier(tampon, c.etendue_valeurs); break;
    case T_COLONNE::changement: ajoute_changement(tampon, c); break;
    case T_COLONNE::p: if (c.comparable) ajoute_p(tampon, c.p); break;
    case T_COLONNE::p_ajuste: if (c.comparable) ajoute_p(tampon, c.p_ajuste); break;
    case T_COLONNE::rapport: ajoute_cellule_rapport(tampon, c); break;
    case T_COLONNE::plus_grand:
        // When no candidate moved, the largest change is a difference of 0 and the cell stays
        // empty.
        if (synthese.run_plus_grand != AUCUN && synthese.plus_grand.difference2) {
            ajoute_changement(tampon, synthese.plus_grand);
            ajoute_texte(tampon, " run ");
            ajoute_entier(tampon, synthese.run_plus_grand + 1);
        }
        break;
    case T_COLONNE::signales:
        if (synthese.nb_signales) {
            ajoute_entier(tampon, synthese.nb_signales);
            ajoute_octet(tampon, ' ');
            ajoute_texte(tampon, nom_drapeau(synthese.drapeau));
        }
        // A row can be ambiguous without any flag; the word then stands alone, without the comma.
        if (synthese.ambigue)
            ajoute_texte(tampon, synthese.nb_signales ? ", ambiguous" : "ambiguous");
        break;
    }
}

// The first two cases answer the stored flag of the change they display, while the flagged column
// answers the row's shown flag. A regression that exists only under another pairing therefore
// marks that column and not the change.
T_DRAPEAU drapeau_cellule(const S_SYNTHESE& synthese, T_COLONNE colonne)
{
    switch (colonne) {
    case T_COLONNE::changement: return synthese.changement.drapeau;
    case T_COLONNE::plus_grand: return synthese.plus_grand.drapeau;
    case T_COLONNE::signales: return synthese.drapeau;
    default: return T_DRAPEAU::aucun;
    }
}
