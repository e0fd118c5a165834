// Hands a generated network and an engine result to the independent flow
// certificate, as plain numbers.
#pragma once

#include "bin/prnat.hpp"
#include "collections/total_map.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/networks.hpp"

namespace pushrelabel::cert {

inline Instance instance(const gen::NetworkData& s) {
  Instance g{s.n, {}, {}, s.source, s.sink};
  for (std::size_t i = 0; i < s.edges.size(); ++i) {
    g.edges.emplace_back(s.edges[i].from, s.edges[i].to);
    g.capacities.push_back({s.capacities[i].num, s.capacities[i].den});
  }
  return g;
}

// The result's tables in walk order.
inline Outcome outcome(const PRNat::Result& r) {
  Outcome o;
  iter(
      [&o](const Edge& e, const Q& q) {
        o.flows.push_back({{e.from, e.to}, {q.num, q.den}});
      },
      r.flows);
  iter([&o](Vertex v, const Q& q) { o.excesses.push_back({v, {q.num, q.den}}); }, r.excesses);
  iter([&o](Vertex v, Vertex l) { o.labels.emplace_back(v, l); }, r.labels);
  return o;
}

}  // namespace pushrelabel::cert
