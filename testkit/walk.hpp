// A map's entries as a list, in the table's own walk order: what the
// printers show, so two tables compare equal here exactly when they would
// print the same.
#pragma once

#include <utility>
#include <vector>

#include "collections/hash_table.hpp"
#include "collections/rc.hpp"
#include "collections/total_map.hpp"

namespace pushrelabel::testkit {

template <class KeyH, class V>
std::vector<std::pair<typename KeyH::key_type, V>> walk(const Rc<HashTable<KeyH, V>>& m) {
  std::vector<std::pair<typename KeyH::key_type, V>> out;
  iter([&out](const auto& k, const V& v) { out.emplace_back(k, v); }, m);
  return out;
}

}  // namespace pushrelabel::testkit
