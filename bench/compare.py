#!/usr/bin/env python3
"""Times each job of the player beside its peer and floor, in paired runs, and prints ratios.

Usage: compare.py ROUNDS JOBS.json
JOBS.json holds a list of {"job": NAME, "runs": [{"name": LABEL, "argv": [...]}, ...]}; the first
run of a job is the player's own. Every round runs each command of a job once, in the orders of a
balanced Latin square (A B C, B C A, C A B, C B A, A C B, B A C for three commands), so that a
drift of the machine's speed and the state that one run leaves to the next touch all of them
alike: over a whole square (n rounds for n commands, 2n when n is odd) each command comes first
equally often and follows each of the others equally often. Each figure is the median over the
rounds, and each ratio the median of the per-round ratios us / other, in wall
time and in CPU time. Wall time, CPU time (user + system), peak memory and page faults come from
the operating system's accounting of the finished child; "work" is the in-process time that the
command prints on its JSON line (work_ms), where it prints one. A loaded machine stretches wall
time but hardly CPU time or page faults, so each job also prints the load average before and
after its rounds.
"""
import json
import os
import statistics
import sys
import time


def run_tracked(argv):
    """Runs argv once; its wall and CPU time, printed work time and peak memory (its own)."""
    start = time.perf_counter()
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        os.dup2(write_end, 1)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    os.close(write_end)
    chunks = []
    with os.fdopen(read_end, "rb") as pipe:
        for chunk in iter(lambda: pipe.read(65536), b""):
            chunks.append(chunk)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    work = None
    for line in b"".join(chunks).decode("utf-8", "replace").splitlines():
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict) and "work_ms" in value:
            work = value["work_ms"]
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime,
            "work": work / 1000 if work is not None else None,
            "rss_mb": usage.ru_maxrss / 1024, "faults": usage.ru_minflt + usage.ru_majflt,
            "ok": os.waitstatus_to_exitcode(status) == 0}


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, unit):
    return "-" if value is None else ("%.3f %s" % (value, unit))


def load_average():
    return "%.2f %.2f %.2f" % os.getloadavg()


def ratio(pairs, key):
    values = [a[key] / b[key] for a, b in pairs if a[key] and b[key]]
    return median(values)


def round_orders(n):
    """The rows of a balanced Latin square over n commands: n rows when n is even, 2n when odd.

    A plain rotation (A B C, B C A, C A B) puts each command after the same one every time, so
    that one command always finds the memory as one particular other left it.
    """
    first = [0]
    low, high = 1, n - 1
    while len(first) < n:
        first.append(low)
        low += 1
        if len(first) < n:
            first.append(high)
            high -= 1
    rows = [[(k + shift) % n for k in first] for shift in range(n)]
    if n % 2:
        rows += [list(reversed(row)) for row in rows]
    return rows


def main():
    rounds = int(sys.argv[1])
    with open(sys.argv[2]) as f:
        jobs = json.load(f)
    for job in jobs:
        runs = job["runs"]
        results = {run["name"]: [] for run in runs}
        load_before = load_average()
        orders = round_orders(len(runs))
        for round_index in range(rounds):
            # A run finds the memory as the run before it left it: see round_orders.
            for k in orders[round_index % len(orders)]:
                results[runs[k]["name"]].append(run_tracked(runs[k]["argv"]))
        ours = results[runs[0]["name"]]
        print("== %s (%d paired rounds; load average %s before, %s after)" % (
            job["job"], rounds, load_before, load_average()))
        for run in runs:
            mine = results[run["name"]]
            # A failed run's time says nothing about the job: it is left out of every figure.
            done = [r for r in mine if r["ok"]]
            line = "  %-28s wall %-11s cpu %-11s work %-11s peak %-10s faults %-8s" % (
                run["name"], fmt(median(r["wall"] for r in done), "s"),
                fmt(median(r["cpu"] for r in done), "s"),
                fmt(median(r["work"] for r in done), "s"),
                fmt(median(r["rss_mb"] for r in done), "MB"),
                "%d" % median(r["faults"] for r in done) if done else "-")
            if run is not runs[0]:
                pairs = [(a, b) for a, b in zip(ours, mine) if a["ok"] and b["ok"]]
                if pairs:
                    line += "  us/this wall %.2fx" % ratio(pairs, "wall")
                    cpu = ratio(pairs, "cpu")
                    if cpu is not None:
                        line += ", cpu %.2fx" % cpu
                    work = ratio(pairs, "work")
                    if work is not None:
                        line += ", work %.2fx" % work
            if len(done) < len(mine):
                line += "  (%d runs failed)" % (len(mine) - len(done))
            print(line)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
