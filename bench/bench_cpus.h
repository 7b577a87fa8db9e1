// Where the two sides of a round-trip benchmark run. Left to itself the
// kernel now and then puts a ping-pong pair on one CPU, where a round trip
// takes half as long, and which of the compared pairs it picks in a round
// decides the ratio more than the code does. A bench therefore keeps the
// caller's side on one CPU of its own and the other side on the rest, for
// the baseline and the measured code alike, as a peer on another machine.
#pragma once

#include <sched.h>

struct cpu_split_t {
    cpu_set_t rest;  // the far side: servers, simulators, echoes
    cpu_set_t own;   // the near side's lone thread
};

// Both sets empty (no pinning) on a machine with one CPU.
inline cpu_split_t split_cpus() {
    cpu_split_t split;
    CPU_ZERO(&split.rest);
    CPU_ZERO(&split.own);
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) return split;
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) last = cpu;
    split.rest = all;
    CPU_CLR(last, &split.rest);
    CPU_SET(last, &split.own);
    return split;
}

// Pins the calling thread; threads it starts afterwards inherit the set.
inline void pin_to(const cpu_set_t &cpus) {
    if (CPU_COUNT(&cpus) > 0) sched_setaffinity(0, sizeof cpus, &cpus);
}
