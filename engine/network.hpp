// The network value the engine computes on: ((((nodes, edges), capacity),
// source), sink). It is immutable and never checked: source and sink need
// not belong to nodes, nor be distinct, nor be the ends of any edge. The
// engine calls capacity only on members of edges, from vertex first.
#pragma once

#include "collections/types.hpp"

namespace pushrelabel {

template <class VSet, class ESet, class Cap>
struct Network {
  VSet nodes;
  ESet edges;
  Cap capacity;
  Vertex source;
  Vertex sink;
};

}  // namespace pushrelabel
