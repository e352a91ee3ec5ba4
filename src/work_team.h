// The threads of the programs: the one team primitive that every parallel
// stage uses, and the rule that turns ZIROZEV_THREADS into the size of each
// stage's team.
#ifndef ZIROZEV_WORK_TEAM_H
#define ZIROZEV_WORK_TEAM_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Thrown by S_EQUIPE::attend when the job ends before what the part waits
// for comes: a part failed, or the calling thread's part is over and
// nothing more can come. The part that gets it unwinds; it is no failure
// of its own.
struct S_ARRET_EQUIPE {};

// Threads started once and given one job after another, so that short jobs
// do not pay for starting threads. A job is one function that the calling
// thread (the appelant, ouvrier 0) and every member of the team (ouvriers 1
// and up) call with their number. Members that the system refuses, for
// want of threads or of memory, are no failure: the team is smaller, and
// jobs must leave nothing to a given member (work is taken from a counter
// or a queue, which the calling thread empties itself when it must).
//
// A failure (any exception) in any part of a job, the calling thread's
// included, stops the job: the parts that wait through attend are woken
// and unwind, and once every part has returned the first failure is thrown
// again to the caller of travaille. When the calling thread's part
// returns, the job is closed: a member still waiting for work gets none.
// So no member is ever left waiting for work that never comes, and no wait
// of the calling thread outlives a failed member.
class S_EQUIPE {
public:
    // A team of up to nb_ouvriers threads, the calling one included, whose
    // members start at the first job of several parts.
    explicit S_EQUIPE(uint32_t nb_ouvriers) : voulus(std::max<uint32_t>(nb_ouvriers, 1)) {}
    // Stops the members and joins them.
    ~S_EQUIPE();
    S_EQUIPE(const S_EQUIPE&) = delete;
    S_EQUIPE& operator=(const S_EQUIPE&) = delete;

    // The threads asked for: ouvrier numbers are below it.
    uint32_t taille() const { return voulus; }
    // The members that started, the calling thread left out.
    uint32_t ouvriers_demarres() const { return uint32_t(ouvriers.size()); }

    // Calls traite(0) in the calling thread and traite(ouvrier) in every
    // member numbered below parts that wakes before the job is over (none
    // for 0 parts); returns once every call has returned, throwing the
    // first failure of any of them. Borrows traite.
    void travaille(uint32_t parts, const std::function<void(uint32_t ouvrier)>& traite);

    // The meeting point of the parts of the job under way that wait for one
    // another (a queue, a window of parts): one lock and two conditions,
    // one that members wait on for work, one that the calling thread waits
    // on for results.
    std::mutex verrou;
    std::condition_variable pour_ouvriers, pour_appelant;
    // With garde holding verrou: waits on the condition until pret()
    // answers true. Throws S_ARRET_EQUIPE when the job fails first, or when
    // it is closed and pret() is still false.
    template <typename T_PRET>
    void attend(std::condition_variable& condition, std::unique_lock<std::mutex>& garde, T_PRET pret)
    {
        condition.wait(garde, [&] { return echouee || pret() || fermee; });
        if (echouee || !pret())
            throw S_ARRET_EQUIPE{};
    }
    // Set once the job has failed or is closed: no more results are
    // wanted. Long work (a scan) may poll it.
    const std::atomic<bool>* arret() const { return &fin_du_travail; }
    // Set once a part of the job has failed: the others may give up.
    bool en_echec() const { return echec_signale.load(std::memory_order_relaxed); }

private:
    void demarre();
    void attend_travail(uint32_t ouvrier);
    // One part, its failure kept and the job stopped.
    void execute(uint32_t ouvrier, const std::function<void(uint32_t)>& traite) noexcept;
    // Ends the job for the parts that wait: failed, or closed.
    void termine(const std::exception_ptr& erreur);
    // Stops the members and joins them.
    void arrete();

    uint32_t voulus;
    bool demarree = false;
    // Under verrou: the job's end, its failure.
    bool echouee = false;
    bool fermee = false;
    std::exception_ptr echec;
    std::atomic<bool> fin_du_travail{false};
    std::atomic<bool> echec_signale{false};
    // The handing out of jobs to the members.
    std::mutex verrou_equipe;
    std::condition_variable travail, fin;
    const std::function<void(uint32_t ouvrier)>* tache = nullptr;  // the open job, null when none is
    uint32_t parts_tache = 0;
    uint64_t generation = 0;  // jobs given so far
    uint32_t actifs = 0;      // members in the open job
    bool arret_equipe = false;
    std::vector<std::thread> ouvriers;
};

// One job on a team of its own, of up to parts threads: for a stage that
// runs once.
void en_parallele(uint32_t parts, const std::function<void(uint32_t ouvrier)>& traite);

// The first of nb elements when they are cut into `parts` consecutive
// ranges, for range `part` (part == parts gives nb).
uint32_t debut_part(uint32_t nb, uint32_t parts, uint32_t part);

// ---------------------------------------------------------------------------
// How many threads
//
// ZIROZEV_THREADS=n (nombre_d_ouvriers) sets the threads of each stage, the
// calling thread included; unset, n is the CPUs the process may use
// (ouvriers_possibles). A stage gives its threads out as follows:
//
// - Loading (partage_du_chargement): the calling thread parses the first
//   report file that opens and hands the files over in order; a parse
//   worker for each of the files after it, at most n - 1 and at most
//   FENETRE_D_ANALYSE (the parsed trees waiting for their merge stay few).
//   The threads that the files leave go to the chunks of each large file:
//   each of the a + 1 parsing threads scans its file with n / (a + 1)
//   threads, itself included. With n > 1, each parsing thread also has a
//   page preparer beside it (arena.h), which faults the pages of the trees
//   in ahead of the parse.
// - Merge: zirozev's merge team has n threads (the calling one included),
//   which merge the child lists of a large per-file tree side by side
//   while the parse workers go on; zirozev-compare's merge flow has up to
//   four (the calling one, which loads, and three members), and a run
//   large enough to be merged alone gets a team of n.
// - Writing: the table's rows (zirozev) and the report's rows
//   (zirozev-compare) are formatted by a team of n threads, the calling one
//   included, which writes them in order (ordered_output.h).
//
// So the threads live at once are those of the loading and the merge; with
// a = min(n - 1, files after the first, FENETRE_D_ANALYSE) and c =
// max(1, n / (a + 1)): 1 + a parsing threads, a + 1 page preparers,
// (a + 1)(c - 1) chunk helpers while large files are scanned, and zirozev's
// merge team's n - 1 members once a merge needs them. Three large files and
// n a multiple of 3 give n + 3 (the preparers), plus n - 1 when the merge
// team starts; the writing's team comes after them.

// Parse workers at most: the parsed trees waiting for the merge stay few.
constexpr uint32_t FENETRE_D_ANALYSE = 8;

// The threads that a stage may use, from the text of ZIROZEV_THREADS (null
// when it is unset): a whole number of 1 or more in plain decimal digits
// asks for that many, never more than cpus; anything else (unset, empty,
// 0, a sign, a blank, any other character) gives cpus.
uint32_t nombre_d_ouvriers(const char* demande, uint32_t cpus);
// The CPUs this process may run on, 1 at least.
uint32_t cpus_disponibles();
// The threads this process may use: its CPUs, or 1 under a limit on its
// address space or data size (ulimit -v, -d). Every thread reserves address
// space of its own (its stack, a heap of the C library), so that under such
// a limit the memory left to the trees would depend on the thread count,
// and with it whether a campaign loads.
uint32_t ouvriers_possibles();

// How a loading of nb_ouvriers threads shares them out (see above).
struct S_PARTAGE_CHARGEMENT {
    uint32_t ouvriers_d_analyse;    // parse workers, beside the calling thread
    uint32_t ouvriers_par_morceaux; // threads that scan a large file's chunks, its parsing thread included
    uint32_t preparateurs;          // page preparers
};
// fichiers_apres: the report files after the first that opened.
S_PARTAGE_CHARGEMENT partage_du_chargement(uint32_t nb_ouvriers, uint32_t fichiers_apres);

#endif
