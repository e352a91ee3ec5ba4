// A team of threads started once and given one job after another.
#ifndef ZIROZEV_WORK_TEAM_H
#define ZIROZEV_WORK_TEAM_H

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads started once and given one job after another, so that short jobs
// do not pay for starting threads. A job is one function that every thread
// of the team calls with its number (the calling thread is 0) and that takes
// its pieces of work from a counter of its own: a thread that comes late, or
// that the system refused, leaves its share to the others.
class S_EQUIPE {
public:
    // A team of up to nb_ouvriers threads, the calling one included, started at
    // the first job of several parts.
    explicit S_EQUIPE(uint32_t nb_ouvriers) : voulus(std::max<uint32_t>(nb_ouvriers, 1)) {}
    ~S_EQUIPE();
    S_EQUIPE(const S_EQUIPE&) = delete;
    S_EQUIPE& operator=(const S_EQUIPE&) = delete;

    // The threads asked for: thread numbers are below it.
    uint32_t taille() const { return voulus; }
    // The threads of the team that started, the calling one left out.
    uint32_t ouvriers_demarres() const { return uint32_t(ouvriers.size()); }
    // Calls traite(ouvrier) in the calling thread (ouvrier 0) and in every thread of
    // the team numbered below parts that wakes before it is done; returns
    // once every call has returned. What a call throws (an exhausted heap) is
    // thrown again here then; so is std::bad_alloc when a thread could not be
    // started for want of memory. Borrows traite.
    void travaille(uint32_t parts, const std::function<void(uint32_t ouvrier)>& traite);

private:
    void demarre();
    void attend_travail(uint32_t ouvrier);
    // Stops the threads and joins them.
    void arrete();

    uint32_t voulus;
    bool demarree = false;
    std::mutex verrou;
    std::condition_variable travail, fin;
    const std::function<void(uint32_t ouvrier)>* tache = nullptr;  // the open job, null when none is
    uint32_t parts_tache = 0;
    uint64_t generation = 0;  // jobs given so far
    uint32_t actifs = 0;      // threads of the team in the open job
    bool arret = false;
    std::exception_ptr echec;
    std::vector<std::thread> ouvriers;
};

#endif
