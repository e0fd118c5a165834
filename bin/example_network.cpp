#include "bin/example_network.hpp"

#include <vector>

namespace pushrelabel {

namespace {

struct SampleSets {
  EdgeSetOrd edges;
  VertexSetOrd nodes;
};

// The edge set first, then the vertex set.
SampleSets sample(const std::vector<Edge>& edges, const std::vector<Vertex>& nodes) {
  EdgeSetOrd e = EdgeSetOrd::of_list(edges);
  VertexSetOrd v = VertexSetOrd::of_list(nodes);
  return {std::move(e), std::move(v)};
}

}  // namespace

// The sets of fN1, fN3, fN4 and fN5 are built and dropped. No printed line
// or order depends on them: they are the program's start-up work, done in
// the order the program has always done it (each edge set before its vertex
// set, fN1 to fN5), and removing them would change only what the process
// does before its printed run, never what it prints.
ExampleNetwork build_sample_networks() {
  (void)sample({{0, 1}}, {0, 1});
  SampleSets fN2 =
      sample({{0, 1}, {0, 3}, {1, 2}, {2, 3}, {2, 5}, {3, 4}, {4, 1}, {4, 5}}, {0, 1, 2, 3, 4, 5});
  (void)sample({{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 5}, {4, 5}}, {0, 1, 2, 3, 4, 5});
  (void)sample({{0, 5}, {1, 2}, {1, 4}, {2, 3}, {3, 4}, {3, 6}, {4, 2}, {5, 1}, {5, 2}},
               {0, 1, 2, 3, 4, 5, 6});
  (void)sample({{0, 1}, {0, 2}, {1, 2}}, {0, 1, 2});
  return ExampleNetwork{std::move(fN2.nodes), std::move(fN2.edges), c, 0, 5};
}

}  // namespace pushrelabel
