// Hands a generated network and an engine result to the certificate.
#pragma once

#include "bin/prnat.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/networks.hpp"
#include "testkit/walk.hpp"

namespace pushrelabel::testkit {

// The network with its whole universe 0..n-1 as the vertex set.
inline Instance instance(const gen::NetworkData& s) {
  Instance g{{}, s.edges, s.capacities, s.source, s.sink};
  for (Vertex v = 0; v < s.n; ++v) {
    g.nodes.push_back(v);
  }
  return g;
}

// The result's tables in walk order.
inline Outcome outcome(const PRNat::Result& r) {
  return {walk(r.flows), walk(r.excesses), walk(r.labels)};
}

}  // namespace pushrelabel::testkit
