// The reports of zirozev-history: the list of campaigns and the trends,
// each in the formats that the command line names.
#ifndef ZIROZEV_HISTORY_WRITERS_H
#define ZIROZEV_HISTORY_WRITERS_H

#include "compare/output.h"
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

#endif
