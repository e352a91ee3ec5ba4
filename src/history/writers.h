// The reports of zirozev-history: the list of campaigns and the trends,
// each in the formats that the command line names.
#ifndef ZIROZEV_HISTORY_WRITERS_H
#define ZIROZEV_HISTORY_WRITERS_H

#include "compare/output.h"
#include "history/series.h"
#include "history/store.h"

#include <string>
#include <vector>

enum class T_FORMAT_HISTOIRE : uint8_t { texte, csv, json, markdown, html };

// The campaigns with their time, runs, rows (keys) and tags, oldest first.
void ecrit_liste(S_TAMPON& tampon, const std::vector<S_CAMPAGNE_HISTOIRE>& campagnes, T_FORMAT_HISTOIRE format);

// Rows of text cells aligned in columns two blanks apart, each column as
// wide as its widest cell in characters; a_droite[c] aligns column c to the
// right. The last column is not padded, and no line ends in blanks.
void ecrit_colonnes(S_TAMPON& tampon, const std::vector<std::vector<std::string>>& rangees,
                    const std::vector<uint8_t>& a_droite);
// A campaign's tags as KEY=VALUE divided by blanks, escaped for a terminal.
std::string etiquettes_texte(const std::vector<S_ETIQUETTE>& etiquettes);
// A change point's change in percent of its median before: in words with
// one decimal, its sign and "%" ("+50.0%", "n/a" from 0), or as a number
// with two decimals ("50.00", sans from 0).
void ajoute_pourcentage_en_mots(S_TAMPON& tampon, const S_RUPTURE& rupture);
void ajoute_pourcentage_nombre(S_TAMPON& tampon, const S_RUPTURE& rupture, const char* sans);
// A number kept four times over, in plain units: "12", "-3.25", "7.5".
void ajoute_quart(S_TAMPON& tampon, int64_t quadruple);
// A campaign as list's and trend's JSON give it: name, time, runs, rows,
// incomplete and tags.
void ajoute_campagne_json(S_TAMPON& tampon, const S_CAMPAGNE_HISTOIRE& campagne);

// What trend writes: the series read, those written (--filter,
// --only-changed) in the order of the keys, and the significance level.
struct S_PRESENTATION_TENDANCES {
    const S_SERIES* series = nullptr;
    std::vector<uint32_t> ecrites;
    double significativite = 0.01;
};
// The formats of trend: per key its points and change points.
void ecrit_tendances_texte(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation);
void ecrit_tendances_csv(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation);
void ecrit_tendances_json(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation);
void ecrit_tendances_markdown(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation);
void ecrit_tendances_html(S_TAMPON& tampon, const S_PRESENTATION_TENDANCES& presentation);
// A change point in words: "night-25: 2000 -> 3000 (+50.0%, p<0.0001)",
// "n/a" for the percent from 0; the campaign's name as ajoute_nom writes
// it (each format its escapes).
void ajoute_rupture_texte(S_TAMPON& tampon, const S_SERIES& series, const S_SERIE& serie, const S_RUPTURE& rupture,
                          void (*ajoute_nom)(S_TAMPON& tampon, std::string_view nom));

#endif
