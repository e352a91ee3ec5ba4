// Translation catalogues and the writing of translated texts.
#ifndef ZIROZEV_CATALOGUES_H
#define ZIROZEV_CATALOGUES_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>

// To be called before the application object is created. The program runs
// no event loop: the application object gets an event dispatcher that does
// nothing, so that it starts no glib (which aborts when memory is short) and
// holds no file descriptor (which a low descriptor limit needs for the report
// files).
void prepare_application_console();

// Installs one catalogue per prefix from $VORPEXDIR/lib/locale for the
// locale named by LANG; ends the program with -1 when that directory is
// missing.
void installe_traducteurs(QCoreApplication* application, const QStringList& prefixes_catalogues);

// The text in the encoding of the process's locale; throws std::bad_alloc
// when memory is short for the conversion.
QByteArray en_codage_local(const QString& texte);

// Writes the text in the local encoding, unchecked, without a newline.
void ecrit_chaine(const QString& texte, FILE* flux);

#endif
