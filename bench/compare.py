#!/usr/bin/env python3
"""Times each job of the player beside its peer and floor, in paired runs, and prints ratios.

Usage: compare.py ROUNDS JOBS.json
JOBS.json holds a list of {"job": NAME, "runs": [{"name": LABEL, "argv": [...]}, ...]}; the first
run of a job is the player's own. Every round runs each command of a job once, in turn, each round
starting one command further on (A B C B C A C A B ...), so that a drift of the machine's speed
and the state that one run leaves to the next touch all of them alike; each figure is the
median over the rounds, and each ratio the median of the per-round ratios us / other, in wall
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


def main():
    rounds = int(sys.argv[1])
    with open(sys.argv[2]) as f:
        jobs = json.load(f)
    for job in jobs:
        runs = job["runs"]
        results = {run["name"]: [] for run in runs}
        load_before = load_average()
        for round_index in range(rounds):
            # Each round starts one command further on, so that every command follows each of
            # the others equally often: a run finds the memory as the run before it left it.
            shift = round_index % len(runs)
            for run in runs[shift:] + runs[:shift]:
                results[run["name"]].append(run_tracked(run["argv"]))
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
