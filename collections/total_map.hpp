// Total maps with a default: the map records EdgeMap, VertexMap, ExcessMap.
//
// A map value is a handle to one mutable table (hash_table.hpp); every copy
// of a handle sees every change, and the table lives while any handle does.
// Each operation takes the map's default first; `find` of a missing key
// gives it, and `remove` stores it (the key stays in the table and in the
// walk). Writes take the handle by value and hand the same handle back, so a
// caller that is done with its handle moves it through without touching the
// count.
#pragma once

#include <utility>

#include "arith/q.hpp"
#include "collections/hash.hpp"
#include "collections/hash_table.hpp"
#include "collections/rc.hpp"
#include "collections/types.hpp"

namespace pushrelabel {

template <class KeyH, class Value>
struct TotalMap {
  using key_type = typename KeyH::key_type;
  using value_type = Value;
  using table_type = HashTable<KeyH, Value>;
  using map_type = Rc<table_type>;

  // A new table of 16 empty buckets; every call makes a separate one.
  [[nodiscard]] static map_type empty(const Value& /*d*/) { return make_rc<table_type>(); }

  [[nodiscard]] static map_type replace(const Value& /*d*/, const key_type& k, const Value& v,
                                        map_type m) {
    m->write(k, v);
    return m;
  }

  [[nodiscard]] static Value find(const Value& d, const map_type& m, const key_type& k) {
    return m->find_or(k, d);
  }

  template <class F>
  [[nodiscard]] static map_type update(const Value& d, const key_type& k, F&& f, map_type m) {
    m->update(k, d, std::forward<F>(f));
    return m;
  }

  [[nodiscard]] static map_type remove(const Value& d, const key_type& k, map_type m) {
    m->write(k, d);
    return m;
  }
};

// The walk: f(key, value) for every entry, in ascending bucket index and each
// chain from head to tail.
template <class F, class KeyH, class Value>
void iter(F&& f, const Rc<HashTable<KeyH, Value>>& m) {
  m->walk(std::forward<F>(f));
}

// Flow per edge.
using EdgeMap = TotalMap<EdgeH, Q>;
// Label (height) per vertex.
using VertexMap = TotalMap<NatH, Vertex>;
// Excess per vertex.
using ExcessMap = TotalMap<NatH, Q>;

}  // namespace pushrelabel
