// Report files, program runs and SQLite looks for the history tests.
#include "history_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

// Builds the report line by line. The clock starts at 1000 and gains each own time plus one, so
// {connect 10, login 20} gives SN lines with 1011 and 10, then 1032 and 20, and an FS value of 30.
std::string rapport(const std::vector<std::pair<std::string, int64_t>>& envois)
{
    std::string texte = "VEX_REPORT \"history\"\nDS\n";
    int64_t total = 0, temps = 1000;
    for (const auto& [label, propre] : envois) {
        temps += propre + 1;
        total += propre;
        texte += "SN \"" + label + "\" \"\" \"" + std::to_string(temps) + "\" \"" + std::to_string(propre) + "\"\nCH\n";
    }
    return texte + "FS \"s\" \"" + std::to_string(total) + "\"\n";
}

std::string fichier_rapport(const std::vector<std::pair<std::string, int64_t>>& envois)
{
    return fichier_temporaire(rapport(envois));
}

ResultatProgramme lance_historique(const std::string& base, const std::vector<std::string>& arguments)
{
    std::vector<std::string> tous = {"--db=" + base};
    // The store option goes in front, so arguments[0] must be the command; an empty list is also
    // accepted and gives a run without a command.
    tous.insert(tous.end(), arguments.begin(), arguments.end());
    // A command that changes the store runs once.
    if (!arguments.empty() && (arguments[0] == "record" || arguments[0] == "forget"))
        return lance_programme(HISTORY_PROGRAM, tous, {"LANG=C"});
    return lance_dans_les_deux_modes(HISTORY_PROGRAM, tous, {"LANG=C"});
}

std::string integrite(const std::string& chemin)
{
    sqlite3* base = nullptr;
    std::string resultat;
    // A file that cannot be opened gives SQLite's error text instead. That text belongs to the
    // connection, so it is copied before the close, which a failed open needs too.
    if (sqlite3_open_v2(chemin.c_str(), &base, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            base, "PRAGMA integrity_check",
            [](void* sortie, int, char** valeurs, char**) {
                *static_cast<std::string*>(sortie) += valeurs[0] ? valeurs[0] : "NULL";
                // Zero lets SQLite go on to the next row, so several findings end up joined in one
                // string.
                return 0;
            },
            &resultat, nullptr);
    else
        resultat = sqlite3_errmsg(base);
    sqlite3_close(base);
    return resultat;
}

void execute_sqlite(const std::string& chemin, const std::string& sql)
{
    sqlite3* base = nullptr;
    // ASSERT_EQ leaves this function alone: the calling test goes on with its failure recorded.
    ASSERT_EQ(sqlite3_open(chemin.c_str(), &base), SQLITE_OK);
    char* erreur = nullptr;
    EXPECT_EQ(sqlite3_exec(base, sql.c_str(), nullptr, nullptr, &erreur), SQLITE_OK) << (erreur ? erreur : "");
    sqlite3_free(erreur);
    sqlite3_close(base);
}
