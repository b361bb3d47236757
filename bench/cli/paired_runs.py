#!/usr/bin/env python3
"""Times two commands run in turn, pair by pair, and prints the median of the per-pair ratios.

    paired_runs.py PAIRS NAME_A NAME_B -- COMMAND_A... -- COMMAND_B...

Each pair runs A and B once each, one right after the other; the order alternates from pair to
pair so that neither always runs second on a warmer cache. A pair's ratio is A's wall time over
B's. Comparing within a pair cancels most of what drifts over a run (other work on the machine,
the clock speed); the median and the quartiles of the ratios say how A compares with B, and the
95 % interval of the median how sure that is (an interval that spans 1 means the two are level
within what the machine can tell). Both commands are started the same way (posix_spawn, output to /dev/null, no
shell), so the starting costs the same for each. Every run must end with exit code 0.
Three unmeasured pairs come first to warm the page cache.
"""
import math
import os
import statistics
import sys
import time


def run_once(argv, null):
    started = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} ended with {os.waitstatus_to_exitcode(status)}")
    return elapsed / 1e6


def quartiles(values):
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def median_interval(values):
    """About 95 % sure to hold the true median: the order statistics that a fair coin would put on
    either side of it (normal approximation of the binomial; needs no assumption on the shape)."""
    ordered = sorted(values)
    n = len(ordered)
    k = max(0, int(n / 2 - 1.96 * math.sqrt(n) / 2))
    return ordered[k], ordered[n - 1 - k]


def main():
    args = sys.argv[1:]
    pairs, name_a, name_b = int(args[0]), args[1], args[2]
    first = args.index("--", 3)
    second = args.index("--", first + 1)
    command_a, command_b = args[first + 1:second], args[second + 1:]
    null = os.open(os.devnull, os.O_WRONLY)

    def pair(index):
        if index % 2 == 0:
            a = run_once(command_a, null)
            b = run_once(command_b, null)
        else:
            b = run_once(command_b, null)
            a = run_once(command_a, null)
        return a, b

    for index in range(3):
        pair(index)
    times = [pair(index) for index in range(pairs)]
    ratios = [a / b for a, b in times]
    a_q = quartiles([a for a, _ in times])
    b_q = quartiles([b for _, b in times])
    r_q = quartiles(ratios)
    width = max(len(name_a), len(name_b))
    print(f"  {name_a:{width}s}  median {a_q[1]:6.2f} ms  (quartiles {a_q[0]:.2f}-{a_q[2]:.2f})")
    print(f"  {name_b:{width}s}  median {b_q[1]:6.2f} ms  (quartiles {b_q[0]:.2f}-{b_q[2]:.2f})")
    low, high = median_interval(ratios)
    print(f"  ratio over {pairs} pairs: median {r_q[1]:.3f}, quartiles {r_q[0]:.3f}-{r_q[2]:.3f},"
          f" range {min(ratios):.3f}-{max(ratios):.3f}, 95 % interval of the median"
          f" {low:.3f}-{high:.3f}")
    print(f"RATIO {r_q[1]:.4f} {low:.4f} {high:.4f}")


if __name__ == "__main__":
    main()
