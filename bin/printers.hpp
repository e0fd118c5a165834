// Text printers of a result of gpr, all writing through a Formatter.
//
// A printer takes the formatter first and one value second. The map
// printers walk the table in its own order (every stored key, defaults
// included) and print values as stored: nothing is reduced, sorted or
// filtered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "arith/q.hpp"
#include "bin/formatter.hpp"
#include "bin/prnat.hpp"
#include "collections/total_map.hpp"
#include "collections/types.hpp"

namespace pushrelabel {

// "%d": a machine integer in decimal, "-" in front when negative.
inline void pp_int(Formatter& f, std::int64_t n) {
  f.write(std::to_string(n));
}

namespace detail {
// "(%d, %d)": the one format of edges and rationals.
inline void pp_pair(Formatter& f, std::int64_t a, std::int64_t b) {
  f.write("(");
  pp_int(f, a);
  f.write(", ");
  pp_int(f, b);
  f.write(")");
}
}  // namespace detail

// The two ends.
inline void pp_edge(Formatter& f, const Edge& e) {
  detail::pp_pair(f, e.from, e.to);
}

// Numerator and denominator, as stored.
inline void pp_Q(Formatter& f, const Q& q) {
  detail::pp_pair(f, q.num, q.den);
}

inline void pp_v(Formatter& f, Vertex v) {
  pp_int(f, v);
}

namespace detail {
// One line "<lead><key><middle><value>\n" per entry, in walk order.
template <class KeyPrinter, class ValuePrinter, class Map>
void pp_map(const char* lead, const char* middle, KeyPrinter&& kp, ValuePrinter&& vp, Formatter& f,
            const Map& m) {
  iter(
      [&](const auto& k, const auto& d) {
        f.write(lead);
        kp(f, k);
        f.write(middle);
        vp(f, d);
        f.write("\n");
      },
      m);
}
}  // namespace detail

// "Edge: <key>, flow: <value>\n" per entry, the key by kp, the value by vp.
template <class KeyPrinter, class ValuePrinter, class Map>
void pp_edge_map(KeyPrinter&& kp, ValuePrinter&& vp, Formatter& f, const Map& m) {
  detail::pp_map("Edge: ", ", flow: ", kp, vp, f, m);
}

// "Vertex: <key>, excess: <value>\n" per entry, likewise.
template <class KeyPrinter, class ValuePrinter, class Map>
void pp_excess_map(KeyPrinter&& kp, ValuePrinter&& vp, Formatter& f, const Map& m) {
  detail::pp_map("Vertex: ", ", excess: ", kp, vp, f, m);
}

// "Vertex: <key>, label: <value>\n" per entry, likewise.
template <class KeyPrinter, class ValuePrinter, class Map>
void pp_vert_map(KeyPrinter&& kp, ValuePrinter&& vp, Formatter& f, const Map& m) {
  detail::pp_map("Vertex: ", ", label: ", kp, vp, f, m);
}

// The flow map, "\n", the excess map, "\n", the label map.
inline void pp_triple(Formatter& f, const PRNat::Result& r) {
  pp_edge_map(pp_edge, pp_Q, f, r.flows);
  f.write("\n");
  pp_excess_map(pp_v, pp_Q, f, r.excesses);
  f.write("\n");
  pp_vert_map(pp_v, pp_int, f, r.labels);
}

// The triple, or nothing for the empty result; then "\n".
inline void pp_formatter(Formatter& f, const std::optional<PRNat::Result>& r) {
  if (r) {
    pp_triple(f, *r);
  }
  f.write("\n");
}

}  // namespace pushrelabel
