// What the tests of zirozev-history share: report files made to measure,
// runs of the program against a store, and looks into an SQLite store.
#ifndef ZIROZEV_TESTS_HISTORY_SUPPORT_H
#define ZIROZEV_TESTS_HISTORY_SUPPORT_H

#include "../test_support.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A report file of one scenario "s" of SENDs, each with its label and own
// time, the scenario's value the sum of them.
std::string rapport(const std::vector<std::pair<std::string, int64_t>>& envois);
// The same written to a temporary file.
std::string fichier_rapport(const std::vector<std::pair<std::string, int64_t>>& envois);

// zirozev-history --db=store arguments...; a command that only reads runs
// with ZIROZEV_THREADS=1 and again with threads: both must write the same
// bytes with the same status.
ResultatProgramme lance_historique(const std::string& base, const std::vector<std::string>& arguments);

// PRAGMA integrity_check of an SQLite file: "ok" for a sound one.
std::string integrite(const std::string& chemin);
// Runs SQL on an SQLite file (made when absent), outside the program.
void execute_sqlite(const std::string& chemin, const std::string& sql);

#endif
