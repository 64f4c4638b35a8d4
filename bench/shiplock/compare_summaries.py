#!/usr/bin/env python3
"""Compares the JSON summaries of two ship-lock runs (halvo-batch and the SimPy peer):
counts must be equal, real-valued statistics equal to a relative 1e-9. The peer keeps fewer
statistics than halvo-batch (no queue statistics, no deviation or quantile): what both give
is compared, and every collection must be in both with at least its count and mean.

Usage: compare_summaries.py <first.json> <second.json>; exit code 1 when they differ.
"""

import json
import sys

TOLERANCE = 1e-9
EXACT = {"activations", "length", "max_length", "total_passed", "direct", "count"}
REAL = {"clock", "avg_length", "avg_wait", "max_wait", "mean", "std", "q95", "max"}


def close(a, b):
    return a == b or abs(a - b) <= TOLERANCE * max(abs(a), abs(b))


def compare_fields(where, first, second, fields, differences):
    for field in sorted(fields):
        if field not in first or field not in second:
            differences.append("%s: %s missing" % (where, field))
        elif field in EXACT and first[field] != second[field]:
            differences.append("%s %s: %r against %r" % (where, field, first[field], second[field]))
        elif field in REAL and not close(float(first[field]), float(second[field])):
            differences.append("%s %s: %r against %r" % (where, field, first[field], second[field]))


def compare_lists(kind, key, first, second, differences):
    """Matches the entries of two lists by their name or title."""
    by_key = {entry[key]: entry for entry in second}
    if sorted(by_key) != sorted(entry[key] for entry in first):
        differences.append("%s: %s against %s" % (kind, sorted(e[key] for e in first), sorted(by_key)))
        return
    for entry in first:
        other = by_key[entry[key]]
        fields = (EXACT | REAL) & set(entry) & set(other)
        if kind == "collection" and not {"count", "mean"} <= fields:
            differences.append("%s %r: count or mean missing" % (kind, entry[key]))
        compare_fields("%s %r" % (kind, entry[key]), entry, other, fields, differences)


def differences_between(first, second):
    differences = []
    compare_fields("run", first, second, {"clock"} | ({"activations"} & set(first) & set(second)), differences)
    if "queues" in first and "queues" in second:
        compare_lists("queue", "name", first["queues"], second["queues"], differences)
    compare_lists("collection", "title", first.get("collections", []), second.get("collections", []), differences)
    return differences


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_summaries.py <first.json> <second.json>")
    summaries = []
    for name in sys.argv[1:]:
        with open(name) as file:
            summaries.append(json.load(file))
    differences = differences_between(*summaries)
    for line in differences:
        print(line)
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
