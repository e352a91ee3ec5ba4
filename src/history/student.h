// Student's t distribution, for the t tests of the change points.
#ifndef ZIROZEV_HISTORY_STUDENT_H
#define ZIROZEV_HISTORY_STUDENT_H

// P(|T| >= |t|) for T of Student's distribution with ddl > 0 degrees of
// freedom; t may be infinite (0).
double p_student_bilateral(double t, double ddl);

#endif
