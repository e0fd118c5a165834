#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/ (inputs found by fuzzing are
added there as files of their own and are not touched by this script).

The encodings are those of testkit/byte_reader.hpp (operands) and
testkit/engine_case.hpp (networks)."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# --- operands -------------------------------------------------------------
ENDS = {"min": 0, "min+1": 1, "min+2": 2, "max": 3, "max-1": 4, "max-2": 5,
        "0": 6, "1": 7, "-1": 8, "2": 9, "-2": 10, "min/2": 11}


def raw(v):
    return bytes([0]) + struct.pack("<q", v)


def small(v):
    return bytes([1]) + struct.pack("<b", v)


def end(name):
    return bytes([3, ENDS[name]])


def pow2(k, delta=0, negative=False):
    return bytes([2, k, (delta + 2) | (0x80 if negative else 0)])


def group(a, b, c, d, budget=-1):
    """Four operands: Q {a; b} and {c; d}; then the budget of Pos.ggcdn."""
    return a + b + c + d + struct.pack("<b", budget)


ARITH = {
    "gcd_small": group(small(12), small(18), small(45), small(27), 3)
    + group(small(-6), small(4), small(0), small(5), 0)
    + group(small(0), small(0), small(7), small(-1), 1),
    "range_ends": group(end("min"), end("-1"), end("max"), end("1"))
    + group(end("-1"), end("1"), end("min"), end("1"))  # -1 - MIN: the negation overflows
    + group(end("max"), end("max"), end("min+1"), end("max"))
    + group(end("0"), end("min"), end("min/2"), end("2")),
    "product_edges": group(raw(3037000499), raw(3037000499), raw(3037000500), raw(3037000500))
    + group(raw(1 << 31), raw(1 << 32), raw(-(1 << 32)), raw(1 << 31)),
    "powers_of_two": group(pow2(62), pow2(61, 1), pow2(63, -1), pow2(1))
    + group(pow2(40, 0, True), pow2(23), pow2(0), pow2(63, 0, True)),
}

# --- networks -------------------------------------------------------------


def network(n, source, sink, edges, mode=0, mask=None):
    """edges: (u, v, num, den) with num 0..15 and den 1..8, or, in mode 3,
    (u, v, operand bytes of num, operand bytes of den)."""
    out = bytes([n - 1, mode])
    if mask is not None:
        out += struct.pack("<H", mask)
    out += bytes([source, sink])
    for u, v, num, den in edges:
        if mode & 3 == 3:
            out += bytes([u, v]) + num + den
        else:
            out += bytes([u, v, (num + (4 if mode & 3 == 2 else 0)) | ((den - 1) << 4)])
    return out


EXAMPLE = [(0, 1, 15, 1), (0, 3, 4, 1), (1, 2, 12, 1), (2, 3, 3, 1), (2, 5, 7, 1),
           (3, 4, 10, 1), (4, 1, 5, 1), (4, 5, 10, 1)]

ENGINE = {
    # The program's example network: 14 steps, flow 14.
    "example": network(6, 0, 5, EXAMPLE),
    # (0, 1) and (1, 0) with capacity 0 back: the relabel of 1 fails.
    "antiparallel_relabel_fails": network(3, 0, 2, [(0, 1, 1, 1), (1, 0, 0, 1)]),
    "antiparallel_pairs": network(5, 0, 4, [(0, 1, 7, 2), (1, 0, 3, 1), (1, 2, 5, 3), (2, 1, 2, 1),
                                            (2, 4, 9, 4), (1, 3, 4, 1), (3, 4, 11, 6)]),
    # Self-loops at the source and inside, fractional capacities.
    # Flow returns to the source around (2, 0), (0, 1): the room that
    # cancelling flow on (2, 0) would give back to 2 is hidden by the edge
    # (0, 2), so the sink gets nothing although 1 -> 2 -> 3 carries 1.
    "antiparallel_not_maximal": network(4, 1, 3, [(1, 2, 1, 1), (2, 3, 8, 7), (2, 0, 2, 1),
                                                  (0, 2, 0, 1), (0, 1, 3, 1)]),
    "self_loops": network(5, 0, 4, [(0, 0, 3, 2), (0, 1, 7, 3), (1, 1, 5, 1), (1, 2, 5, 4),
                                    (2, 4, 9, 8), (1, 3, 2, 7), (3, 4, 13, 5), (0, 2, 1, 6)]),
    # Vertex 3 left out of the vertex set; the sink is outside the universe.
    "outside_vertex_set": network(5, 0, 6, [(0, 1, 4, 1), (1, 3, 3, 1), (3, 4, 2, 1),
                                            (1, 4, 1, 1)], mode=4 | 8, mask=0b10111),
    "source_is_sink": network(4, 2, 2, [(2, 1, 5, 1), (1, 3, 4, 1), (3, 2, 3, 1)]),
    "no_edges": network(4, 0, 3, []),
    "negative_capacities": network(4, 0, 3, [(0, 1, -3, 1), (0, 2, 5, 2), (2, 1, -1, 1),
                                             (2, 3, 4, 1), (1, 3, 6, 1)], mode=2),
    # Three denominators near 2^31 meet at vertex 1: comparing its excess with
    # the room left on (1, 3) multiplies beyond int64.
    "overflow": network(5, 0, 3, [(0, 1, small(1), raw(2147483647)),
                                  (0, 2, small(1), raw(2147483629)),
                                  (0, 4, small(1), raw(2147483587)),
                                  (2, 1, small(1), small(1)), (4, 1, small(1), small(1)),
                                  (1, 3, small(1), small(1))], mode=3),
}


def main():
    for target, seeds in (("fuzz_arith", ARITH), ("fuzz_engine", ENGINE)):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, "seed_" + name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
