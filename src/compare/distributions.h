// Student's t distribution and the polygamma functions that the empirical
// Bayes prior of the row variances needs.
#ifndef ZIROZEV_COMPARE_DISTRIBUTIONS_H
#define ZIROZEV_COMPARE_DISTRIBUTIONS_H

// psi(x) and psi'(x), x > 0.
double digamma(double x);
double trigamma(double x);
// The y > 0 such that trigamma(y) = x, x > 0 (Newton's method as limma
// does it).
double inverse_trigamma(double x);

// Student's t distribution with ddl > 0 degrees of freedom, and the log of
// the beta function B(ddl / 2, 1 / 2) that its tail and density read: rows of
// the same degrees of freedom work it out once.
struct S_LOI_STUDENT {
    double ddl;
    double log_beta;
};
S_LOI_STUDENT loi_student(double ddl);

// The two-sided p-value of a t statistic: P(|T| >= |t|).
double p_student_bilateral(double t, const S_LOI_STUDENT& loi);
// The quantile q such that P(T <= q) = probabilite, 0.5 <= probabilite < 1.
double quantile_student(double probabilite, const S_LOI_STUDENT& loi);

#endif
