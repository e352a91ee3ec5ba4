#include "compare/correction.h"

#include <algorithm>
#include <cmath>

uint64_t corrige_p(std::vector<S_DECISION>& decisions, T_CORRECTION correction)
{
    std::vector<std::pair<double, uint32_t>> rangs;
    for (uint32_t ligne = 0; ligne < decisions.size(); ++ligne)
        if (!std::isnan(decisions[ligne].p) && std::isnan(decisions[ligne].p_ajuste))
            rangs.emplace_back(decisions[ligne].p, ligne);
    const uint64_t m = rangs.size();
    if (correction == T_CORRECTION::aucune) {
        for (const auto& [p, ligne] : rangs)
            decisions[ligne].p_ajuste = p;
        return m;
    }
    std::sort(rangs.begin(), rangs.end());
    double plus_petit = 1;
    for (uint64_t r = m; r >= 1; --r) {
        const auto& [p, ligne] = rangs[r - 1];
        plus_petit = std::min(plus_petit, p * double(m) / double(r));
        decisions[ligne].p_ajuste = plus_petit;
    }
    return m;
}
