// The program's one engine instance, over the collections' records.
#pragma once

#include "collections/equality.hpp"
#include "collections/set_records.hpp"
#include "collections/total_map.hpp"
#include "engine/pr.hpp"

namespace pushrelabel {

using PRNat = PR<Nat, Tuple, EdgeMap, VertexMap, ExcessMap, EdgeSet, VertexSet>;

}  // namespace pushrelabel
