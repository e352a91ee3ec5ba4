// Helpers shared by the tests: temporary files and runs of the program.
#ifndef ZIROZEV_TEST_SUPPORT_H
#define ZIROZEV_TEST_SUPPORT_H

#include <string>
#include <vector>

// The environment of a run against the test catalogues, and the banner
// written when no catalogue serves the locale.
extern const std::string INSTALLATION;
extern const std::string BANDEAU;

// The text given, fois times over.
std::string repete(const std::string& texte, int fois);

// A file holding the bytes given, removed when the test program ends.
std::string fichier_temporaire(const std::string& contenu);
// An empty directory, removed when the test program ends.
std::string repertoire_temporaire();

struct ResultatProgramme {
    std::string sortie;   // standard output
    std::string erreurs;  // standard error
    int statut;           // exit status, or 128 + signal
};

// Runs a program with exactly the environment given; standard output goes
// to sortie_vers when it is set (a path such as /dev/full), or is closed
// when it is "-". Run by root, sans_privileges runs it as user nobody, for
// whom file permissions hold.
ResultatProgramme lance_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement,
                                  const std::string& sortie_vers = "", bool sans_privileges = false);

#endif
