// The built-in example network fN2 and its capacity function c.
//
// fN2: vertices 0-5, edges (0,1) (0,3) (1,2) (2,3) (2,5) (3,4) (4,1) (4,5),
// source 0, sink 5. Its maximum flow is 14, through the one minimum cut
// {0, 1, 2} | {3, 4, 5}.
#pragma once

#include "arith/q.hpp"
#include "collections/set_records.hpp"
#include "collections/types.hpp"
#include "engine/network.hpp"

namespace pushrelabel {

// c(from, to): the capacities of fN2's edges, {0; 1} for every other pair.
// A function object, so the engine's calls to it inline.
struct CapacityC {
  [[nodiscard]] constexpr Q operator()(Vertex from, Vertex to) const {
    // The row is chosen by the from vertex, then the column by the to vertex;
    // a vertex outside a row's cases (above, or negative) gives zero.
    switch (from) {
      case 0:
        return to == 1 ? Q{15, 1} : to == 3 ? Q{4, 1} : q_zero;
      case 1:
        return to == 2 ? Q{12, 1} : q_zero;
      case 2:
        return to == 3 ? Q{3, 1} : to == 5 ? Q{7, 1} : q_zero;
      case 3:
        return to == 4 ? Q{10, 1} : q_zero;
      case 4:
        return to == 1 ? Q{5, 1} : to == 5 ? Q{10, 1} : q_zero;
      default:
        return q_zero;
    }
  }
};
inline constexpr CapacityC c{};

using ExampleNetwork = Network<VertexSetOrd, EdgeSetOrd, CapacityC>;

// Builds the edge set and then the vertex set of each sample network fN1 to
// fN5 in that order; only fN2's are kept, and fN2 is returned.
[[nodiscard]] ExampleNetwork build_sample_networks();

}  // namespace pushrelabel
