// The report files of one fuzz input, for the fuzz targets of both programs.
//
// The input holds one to four report files. A line that is exactly "----"
// (at the start of the input or after a newline, ended by its own newline)
// ends one file and starts the next; after the third such line the rest of
// the input is the fourth file. Each file is written into a scratch
// directory of the process, removed when it ends.
#ifndef ZIROZEV_FUZZ_CAMPAIGN_H
#define ZIROZEV_FUZZ_CAMPAIGN_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t NB_FICHIERS_MAX = 4;

// Makes the scratch directory; once, from LLVMFuzzerInitialize.
void cree_repertoire_de_campagne();
// Writes the input's report files; answers how many, their paths in noms
// (valid until the next call).
uint32_t ecrit_campagne(const uint8_t* donnees, size_t taille, char* (&noms)[NB_FICHIERS_MAX]);
// A file of the scratch directory for what a target writes.
const std::string& chemin_de_sortie();
// Ends the target on a fault of its own: a message, then abort.
[[noreturn]] void echec(const char* quoi, const std::string& detail);

#endif
