// Translation catalogues and the writing of translated texts.
#ifndef ZIROZEV_CATALOGUES_H
#define ZIROZEV_CATALOGUES_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>

// Installs one catalogue per prefix from $VORPEXDIR/lib/locale for the
// locale named by LANG; ends the program with -1 when that directory is
// missing.
void installe_traducteurs(QCoreApplication* application, const QStringList& prefixes_catalogues);

// The text in the encoding of the process's locale.
QByteArray en_codage_local(const QString& texte);

// Writes the text in the local encoding, unchecked, without a newline.
void ecrit_chaine(const QString& texte, FILE* flux);

#endif
