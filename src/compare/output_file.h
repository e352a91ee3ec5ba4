// zirozev-compare's --output=FILE, never left half-written: the report goes
// to a temporary file beside FILE, which takes FILE's place only once
// everything was written. A run that fails, or that SIGINT, SIGTERM, SIGHUP
// or SIGXFSZ (a file size limit) ends, leaves FILE as it was (or absent) and
// no temporary file. FILE keeps its mode, and its owner and group where the
// process may set them; being a new file, it is no longer the one that hard
// links to the old FILE share, as after any replacement by a rename. A
// FILE that exists and is not a regular file (a device, a pipe) is written
// in place, as a stream. A FILE that is a symbolic link leads to the file
// that gets the report, as open(2) follows it; the link stays. A link in a
// sticky, world-writable directory (/tmp) is followed only when the user or
// the directory's owner owns it, whatever fs.protected_symlinks says: the
// open fails with EACCES otherwise.
#ifndef ZIROZEV_COMPARE_OUTPUT_FILE_H
#define ZIROZEV_COMPARE_OUTPUT_FILE_H

#include <string>
#include <sys/stat.h>

struct S_FICHIER_DE_SORTIE {
    std::string chemin;       // FILE, its symbolic links followed
    std::string temporaire;   // the file being written, empty when there is none
    int descripteur = -1;     // the temporary file, for its mode and owner at the end
    // The FILE that the report replaces, when there is one: the temporary
    // file takes its mode (set-user-ID, set-group-ID and sticky bits
    // included), its owner and its group; a new FILE gets a plain
    // creation's mode.
    bool remplace = false;
    struct stat existant {};
};

// Opens the output for FILE and makes it standard output. False, with
// errno set, when it cannot be created.
bool ouvre_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie, const char* chemin);
// Whether the file at chemin, its links followed, is the FILE that the
// report replaces (the same device and inode).
bool est_le_fichier_remplace(const S_FICHIER_DE_SORTIE& sortie, const char* chemin);
// Everything was written and flushed: the temporary file takes FILE's place.
// False, with errno set, when it cannot; the temporary file is then removed.
// Once it has taken FILE's place the run has succeeded: SIGINT, SIGTERM,
// SIGHUP and SIGXFSZ are ignored from just before the rename to the end of
// the process (one that came meanwhile ends it if the rename fails).
bool valide_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie);
// Removes the temporary file, if any: FILE stays as it was.
void abandonne_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie);

#endif
