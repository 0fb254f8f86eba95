// `fidelity --cases`: the trackers' own test modules through the judge
// (judge/judge.h), for this engine (default and classic) and both peers.
#ifndef TRS_FIDELITY_CASESREPORT_H
#define TRS_FIDELITY_CASESREPORT_H

// Prints the table and the counts; returns the process status.
int casesreport(const char *corpus);

#endif
