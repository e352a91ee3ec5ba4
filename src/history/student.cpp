// The two-sided tail of Student's t through the regularized incomplete beta
// function: P(|T| >= |t|) = I_x(ddl / 2, 1 / 2) with x = ddl / (ddl + t^2),
// its continued fraction evaluated by Lentz's method.
#include "history/student.h"

#include <cmath>

namespace {

// The continued fraction of I_x(a, b), for x < (a + 1) / (a + b + 2).
double fraction_continue(double a, double b, double x)
{
    constexpr double TOUT_PETIT = 1e-300;
    constexpr double PRECISION = 1e-15;
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < TOUT_PETIT)
        d = TOUT_PETIT;
    d = 1 / d;
    double resultat = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        double terme = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + terme * d;
        c = 1 + terme / c;
        d = 1 / (std::fabs(d) < TOUT_PETIT ? TOUT_PETIT : d);
        c = std::fabs(c) < TOUT_PETIT ? TOUT_PETIT : c;
        resultat *= d * c;
        terme = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + terme * d;
        c = 1 + terme / c;
        d = 1 / (std::fabs(d) < TOUT_PETIT ? TOUT_PETIT : d);
        c = std::fabs(c) < TOUT_PETIT ? TOUT_PETIT : c;
        const double pas = d * c;
        resultat *= pas;
        if (std::fabs(pas - 1) < PRECISION)
            break;
    }
    return resultat;
}

double beta_incomplete(double a, double b, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    const double facteur =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2))
        return facteur * fraction_continue(a, b, x) / a;
    return 1 - facteur * fraction_continue(b, a, 1 - x) / b;
}

}  // namespace

double p_student_bilateral(double t, double ddl)
{
    if (std::isinf(t))
        return 0;
    const double carre = t * t;
    return beta_incomplete(ddl / 2, 0.5, ddl / (ddl + carre));
}
