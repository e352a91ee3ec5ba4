// Command-line analysis of the driver.
#include "zirozev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks analyse_argument against a table of command lines, each row holding the arguments with
// the expected result and outputs. The test puts a program name in front, builds argv from
// writable copies and compares the return value and three outputs. A separate death test passes
// null output pointers.
struct CasArguments {
    std::vector<std::string> arguments;  // after the program name
    T_BOOLEAN utilisable;
    std::string separateur;
    T_BOOLEAN titre;
    T_ENTIER_POSITIF premier_rod;
};

// premier_rod is an argv index, program name included: "-TITLE", "-SEPARATOR=;" gives 3, equal to
// argc. Options end at the first argument without a dash; an unknown one makes the result 0, yet
// later options still count.
const CasArguments cas_arguments[] = {
    {{}, 0, "\t", 0, 1},
    {{"a.rod"}, 0, "\t", 0, 1},
    {{"-TITLE"}, 0, "\t", 0, 1},
    {{"a.rod", "b.rod"}, 1, "\t", 0, 1},
    {{"-TITLE", "a.rod"}, 1, "\t", 1, 2},
    {{"a.rod", "-TITLE"}, 1, "\t", 0, 1},
    {{"-TITLE", "-SEPARATOR=;"}, 1, ";", 1, 3},
    {{"-SEPARATOR=;", "-SEPARATOR=;;", "a"}, 1, ";;", 0, 3},
    {{"-SEPARATOR=", "a"}, 1, "", 0, 2},
    {{"-TITLE", "-TITLE", "a"}, 1, "\t", 1, 3},
    {{"-X", "-TITLE", "a"}, 0, "\t", 1, 3},
    {{"-title", "a"}, 0, "\t", 0, 2},
    {{"-SEPARATOR", "-TITLE", "a"}, 0, "\t", 1, 3},
    {{"-TITLE", "-", "a"}, 0, "\t", 1, 3},
};

TEST(Arguments, TableDesLignesDeCommande)
{
    for (const CasArguments& cas : cas_arguments) {
        std::vector<std::string> copies{"zirozev"};
        copies.insert(copies.end(), cas.arguments.begin(), cas.arguments.end());
        std::vector<char*> argv;
        // Pointers are taken only once copies is full, since growing it could invalidate them.
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        char* separateur = nullptr;
        // No row expects 7 or 99, so an output left unwritten fails.
        T_BOOLEAN titre = 7;
        T_ENTIER_POSITIF premier_rod = 99;
        const std::string contexte = ::testing::PrintToString(cas.arguments);
        EXPECT_EQ(analyse_argument(T_ENTIER_POSITIF(argv.size()), argv.data(), &separateur, &titre, &premier_rod),
                  cas.utilisable)
            << contexte;
        EXPECT_EQ(separateur, cas.separateur) << contexte;
        EXPECT_EQ(titre, cas.titre) << contexte;
        EXPECT_EQ(premier_rod, cas.premier_rod) << contexte;
    }
}

TEST(ArgumentsDeathTest, SortiesAbsentes)
{
    char* separateur;
    // separateur is valid here; the last two null pointers break the asserted condition.
    EXPECT_DEATH(analyse_argument(1, nullptr, &separateur, nullptr, nullptr),
                 "src/zirozev.cpp:[0-9]+: T_BOOLEAN analyse_argument\\(T_ENTIER_POSITIF, char\\*\\*, char\\*\\*, "
                 "T_BOOLEAN\\*, T_ENTIER_POSITIF\\*\\): Assertion `p_separateur && p_avec_un_titre && "
                 "p_premier_rod' failed");
}

}  // namespace
