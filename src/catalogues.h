// Translation catalogues and the writing of translated texts.
#ifndef ZIROZEV_CATALOGUES_H
#define ZIROZEV_CATALOGUES_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>

// The application object of a console program. It runs no event loop: it
// gets an event dispatcher that does nothing, so that it starts no glib
// (which aborts when memory is short) and holds no file descriptor (which a
// low descriptor limit needs for the report files). It and its copies of the
// count and the vector (Qt may rewrite them; the arguments must stay as
// typed) live until the program ends: nothing destroys them, so that no
// destructor runs while an exhausted allocation is being reported.
QCoreApplication* cree_application_console(int argc, char** argv);

// The catalogue prefixes of the report tools, in the order they are
// installed: "zirozev_", "vexgen_", "xelpident_".
QStringList prefixes_catalogues();

enum class T_INSTALLATION { installee, variable_absente, repertoire_absent };
struct S_INSTALLATION {
    T_INSTALLATION etat = T_INSTALLATION::installee;
    std::string chemin_locale;  // $VORPEXDIR/lib/locale as built from the variable
};
// Installs one catalogue per prefix from $VORPEXDIR/lib/locale for the
// locale named by LANG. When VORPEXDIR is unset or empty, or that directory
// is missing, nothing is installed and the answer says which.
S_INSTALLATION installe_traducteurs(QCoreApplication* application, const QStringList& prefixes_catalogues);
// The untranslated message of a missing installation, on standard error.
void ecrit_erreur_installation(const S_INSTALLATION& installation);

// The text in the encoding of the process's locale; throws std::bad_alloc
// when memory is short for the conversion.
QByteArray en_codage_local(const QString& texte);

// Writes the text in the local encoding, unchecked, without a newline.
void ecrit_chaine(const QString& texte, FILE* flux);

#endif
