// Collections: the walk orders of the total maps (what the printed output rests on), map
// semantics through shared handles, the persistent sets against std::set at every kept version,
// and the equality records and folds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "collections/equality.hpp"
#include "collections/folds.hpp"
#include "collections/hash.hpp"
#include "collections/set_records.hpp"
#include "collections/total_map.hpp"
#include "collections/types.hpp"
#include "testkit/edge_printer.hpp"
#include "testkit/printers.hpp"
#include "testkit/walk.hpp"

namespace pushrelabel {

namespace {

// One ordering for both key kinds, for the std::map / std::set models.
struct KeyLess {
  // Both overloads live in one type so that the same template code can model vertex and edge
  // containers. The edge overload goes through the engine's own comparison, because the tests
  // compare a std::set's iteration order directly with the order a persistent set lists its
  // elements in.
  bool operator()(Vertex a, Vertex b) const { return a < b; }
  bool operator()(const Edge& a, const Edge& b) const { return EdgeT::compare(a, b) < 0; }
};

// The eight edges of the example network, in ascending edge order.
const std::vector<Edge> kExampleEdges = {{0, 1}, {0, 3}, {1, 2}, {2, 3},
                                         {2, 5}, {3, 4}, {4, 1}, {4, 5}};

// Both ends are included, and a negative step counts down: (5, 0, -1) gives 5, 4, 3, 2, 1, 0. When
// the step does not land on the last value the list stops before it, so (-30, 400, 3) ends at 399.
// The step must not be 0, or a loop that starts would not end.
std::vector<Vertex> iota_vertices(Vertex first, Vertex last, Vertex step = 1) {
  std::vector<Vertex> out;
  for (Vertex v = first; step > 0 ? v <= last : v >= last; v += step) {
    out.push_back(v);
  }
  return out;
}

// Keeps the order in which the table is walked and drops the values, so a result can be compared
// directly with model_walk.
template <class Map>
std::vector<typename Map::key_type> walk_keys(const typename Map::map_type& m) {
  std::vector<typename Map::key_type> keys;
  for (const auto& entry : testkit::walk(m)) {
    keys.push_back(entry.first);
  }
  return keys;
}

// The walk a table must show, built without any growth: a table created with the final bucket
// count (16, doubled while the distinct keys exceed twice the count) that receives the keys in
// order of first write, each new key at the head of its chain.
template <class KeyH>
std::vector<typename KeyH::key_type> model_walk(
    const std::vector<typename KeyH::key_type>& first_writes, std::size_t* buckets_out = nullptr) {
  std::size_t buckets = 16;
  // Strictly greater: 32 keys still fit 16 buckets, the 33rd asks for 32 and the 65th for 64.
  while (first_writes.size() > 2 * buckets) {
    buckets *= 2;
  }
  std::vector<std::deque<typename KeyH::key_type>> chains(buckets);
  for (const auto& k : first_writes) {
    // The mask picks a bucket only because the count is a power of two. Pushing to the front puts
    // the latest new key first in its chain, which is why callers must pass each key once, in
    // order of first write.
    chains[KeyH::hash(k) & (buckets - 1)].push_front(k);
  }
  std::vector<typename KeyH::key_type> out;
  for (const auto& chain : chains) {
    // Buckets are read in index order and each chain from its head, so two keys of different
    // buckets are ordered by bucket whatever the order they were written in.
    out.insert(out.end(), chain.begin(), chain.end());
  }
  if (buckets_out != nullptr) {
    *buckets_out = buckets;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Walk orders

TEST(MapWalk, BucketIndicesAt16And32Buckets) {
  // The two expected indices are tied together: doubling the table brings one more hash bit into
  // the mask, so the index at 32 buckets is either the index at 16 or that plus 16. Vertex 1 moves
  // from 11 to 27, while vertex 0 stays at 10.
  struct VertexBucket {
    Vertex v;
    std::size_t b16;
    std::size_t b32;
  };
  const std::vector<VertexBucket> vertices = {{0, 10, 10}, {1, 11, 27}, {2, 0, 0}, {3, 5, 21},
                                              {4, 7, 23},  {5, 7, 23},  {6, 0, 16}};
  struct EdgeBucket {
    Edge e;
    std::size_t b16;
    std::size_t b32;
  };
  const std::vector<EdgeBucket> edges = {{{0, 1}, 4, 4},   {{0, 3}, 12, 12}, {{1, 2}, 10, 26},
                                         {{2, 3}, 15, 31}, {{2, 5}, 2, 18},  {{3, 4}, 1, 17},
                                         {{4, 1}, 13, 29}, {{4, 5}, 0, 16}};

  VertexMap::map_type vm = VertexMap::empty(0);
  EdgeMap::map_type em = EdgeMap::empty(q_zero);
  ASSERT_EQ(vm->bucket_count(), 16U);
  for (const auto& c : vertices) {
    EXPECT_EQ(vm->bucket_of(c.v), c.b16) << "vertex " << c.v;
  }
  for (const auto& c : edges) {
    EXPECT_EQ(em->bucket_of(c.e), c.b16) << testing::PrintToString(c.e);
  }

  // 33 distinct keys grow each table to 32 buckets.
  for (Vertex i = 0; i <= 32; ++i) {
    // The index does not depend on what is stored: none of the listed edges is ever written here,
    // since the filler edges start at (100, 1000). The filler only has to be distinct, so that the
    // 33rd key forces the doubling.
    vm = VertexMap::replace(0, i, i, std::move(vm));
    em = EdgeMap::replace(q_zero, Edge{100 + i, 1000}, q_zero, std::move(em));
  }
  ASSERT_EQ(vm->bucket_count(), 32U);
  ASSERT_EQ(em->bucket_count(), 32U);
  for (const auto& c : vertices) {
    EXPECT_EQ(vm->bucket_of(c.v), c.b32) << "vertex " << c.v;
  }
  for (const auto& c : edges) {
    EXPECT_EQ(em->bucket_of(c.e), c.b32) << testing::PrintToString(c.e);
  }
}

// One sequence of writes and what must be seen after it. The writes may repeat a key, so the
// bucket count follows from the number of distinct keys and not from the length of the list.
template <class Map>
struct WalkCase {
  using Key = typename Map::key_type;
  std::string name;
  std::vector<Key> writes;
  std::optional<std::vector<Key>> walk;  // nullopt: checked against the model only
  std::size_t buckets;
};

// Writes each case's keys with replace (value: the write's position), then checks the walk,
// the bucket count, the stored values and the table's invariant.
template <class Map, class KeyH>
void check_walk_cases(const std::vector<WalkCase<Map>>& cases) {
  using Key = typename Map::key_type;
  using Value = typename Map::value_type;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value d{};
    typename Map::map_type m = Map::empty(d);
    std::vector<Key> first_writes;
    std::map<Key, Value, KeyLess> last;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      const Key& k = c.writes[i];
      Value v{};
      // The value is the write's position counted from 1, so each write of a key carries a
      // different value and a lost or misplaced rewrite shows up. For vertices this also keeps
      // stored values apart from the default 0.
      if constexpr (std::is_same_v<Value, Q>) {
        v = Q{static_cast<std::int64_t>(i) + 1, 1};
      } else {
        v = static_cast<Value>(i) + 1;
      }
      // emplace inserts only when the key is absent, so its flag marks a first write. A repeated
      // key changes the expected value but not the list of first writes, and so not the expected
      // walk.
      if (last.emplace(k, v).second) {
        first_writes.push_back(k);
      } else {
        last[k] = v;
      }
      m = Map::replace(d, k, v, std::move(m));
    }
    const std::vector<Key> walked = walk_keys<Map>(m);
    if (c.walk) {
      EXPECT_EQ(walked, *c.walk);
    }
    // Checked also when a literal walk is given: the literal pins the exact order, and the model
    // ties that order to the bucket and chain rule.
    EXPECT_EQ(walked, model_walk<KeyH>(first_writes));
    EXPECT_EQ(m->bucket_count(), c.buckets);
    EXPECT_EQ(m->entry_count(), first_writes.size());
    for (const auto& [k, v] : last) {
      EXPECT_EQ(Map::find(d, m, k), v);
    }
    EXPECT_NO_THROW(m->check_invariant());
  }
}

TEST(MapWalk, OrderOfWritesTable) {
  const std::vector<Vertex> ascending_33 = iota_vertices(0, 32);
  std::vector<Vertex> grown_then_rewritten = ascending_33;
  // These rewrites come after the 33rd key has already grown the table, and the case expects the
  // same walk as without them.
  for (Vertex v : iota_vertices(5, 0, -1)) {
    grown_then_rewritten.push_back(v);
  }
  std::vector<Vertex> rewritten_0_5 = iota_vertices(0, 5);
  for (Vertex v : iota_vertices(5, 0, -1)) {
    rewritten_0_5.push_back(v);
  }
  // The walk at 32 buckets still shows the rule that the newest key comes first in a chain: 2 has
  // index 0 and 20 was written later, so the walk opens with 20, 2. In the same way 5 precedes 4
  // in bucket 23.
  const std::vector<Vertex> walk_33 = {20, 2,  29, 8,  7,  13, 12, 31, 9,  11, 0,
                                       26, 10, 27, 15, 6,  21, 14, 24, 16, 30, 3,
                                       5,  4,  25, 23, 28, 1,  17, 32, 19, 18, 22};
  // Traced for 0 to 5 ascending: 2 is in bucket 0, 3 in 5, 4 and 5 in 7, 0 in 10 and 1 in 11. The
  // later 5 heads bucket 7, which gives 2, 3, 5, 4, 0, 1. Written in descending order, 4 is the
  // later one and the pair swaps.
  const std::vector<WalkCase<VertexMap>> vertex_cases = {
      {"0-5 ascending", iota_vertices(0, 5), std::vector<Vertex>{2, 3, 5, 4, 0, 1}, 16},
      {"0-5 descending", iota_vertices(5, 0, -1), std::vector<Vertex>{2, 3, 4, 5, 0, 1}, 16},
      {"0-5 ascending, rewritten descending", rewritten_0_5, std::vector<Vertex>{2, 3, 5, 4, 0, 1},
       16},
      {"0-6 ascending: 6 heads bucket 0", iota_vertices(0, 6),
       std::vector<Vertex>{6, 2, 3, 5, 4, 0, 1}, 16},
      {"32 keys stay in 16 buckets", iota_vertices(0, 31), std::nullopt, 16},
      {"33rd key grows to 32", ascending_33, walk_33, 32},
      {"rewrites after growth move nothing", grown_then_rewritten, walk_33, 32},
  };
  check_walk_cases<VertexMap, NatH>(vertex_cases);

  // At 16 buckets the eight edges fall into eight different buckets (0, 1, 2, 4, 10, 12, 13, 15),
  // so no chain has two of them. That is why every write order below shares this one walk.
  const std::vector<Edge> example_walk = {{4, 5}, {3, 4}, {2, 5}, {0, 1},
                                          {1, 2}, {0, 3}, {4, 1}, {2, 3}};
  const std::vector<Edge> reversed(kExampleEdges.rbegin(), kExampleEdges.rend());
  const std::vector<Edge> shuffled = {{2, 5}, {4, 1}, {0, 1}, {3, 4},
                                      {2, 3}, {4, 5}, {0, 3}, {1, 2}};
  std::vector<Edge> twice = shuffled;
  twice.insert(twice.end(), reversed.begin(), reversed.end());
  const std::vector<WalkCase<EdgeMap>> edge_cases = {
      {"example edges ascending", kExampleEdges, example_walk, 16},
      {"example edges descending", reversed, example_walk, 16},
      {"example edges shuffled", shuffled, example_walk, 16},
      {"example edges written twice", twice, example_walk, 16},
  };
  check_walk_cases<EdgeMap, EdgeH>(edge_cases);
}

// Random writes (replace, update, remove) through growth to 64 and beyond: after every batch the
// walk equals the model's, the stored values equal a std::map's, and the invariant holds.
template <class Map, class KeyH, class KeyGen, class ValueGen, class Step>
void check_random_writes(std::uint64_t seed, KeyGen key_gen, ValueGen value_gen, Step step) {
  using Key = typename Map::key_type;
  using Value = typename Map::value_type;
  // A fixed seed makes a failure repeatable. The draws are consumed in order, so adding or
  // removing one call to the generator changes all the later keys and operations.
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 6; ++round) {
    // The default differs between rounds but must stay the same within one: the map takes it anew
    // on each call, and the model below assumes a single value.
    const Value d = value_gen(rng);
    typename Map::map_type m = Map::empty(d);
    std::vector<Key> first_writes;
    std::map<Key, Value, KeyLess> model;
    // Shared by all three operations: the first write of a key fixes its place in the expected
    // walk, and later ones change only its value.
    auto note = [&](const Key& k, const Value& v) {
      if (model.emplace(k, v).second) {
        first_writes.push_back(k);
      } else {
        model[k] = v;
      }
    };
    for (int batch = 0; batch < 16; ++batch) {
      for (int i = 0; i < 40; ++i) {
        const Key k = key_gen(rng);
        switch (rng() % 3) {
          case 0: {
            const Value v = value_gen(rng);
            m = Map::replace(d, k, v, std::move(m));
            note(k, v);
            break;
          }
          case 1: {
            const auto it = model.find(k);
            // An absent key must hand f the default, a present one its latest value. This is read
            // from the model before the write, because afterwards the model holds the new value.
            const Value expected_arg = it == model.end() ? d : it->second;
            int calls = 0;
            m = Map::update(
                d, k,
                [&](const Value& v) {
                  ++calls;
                  EXPECT_EQ(v, expected_arg);
                  return step(v);
                },
                std::move(m));
            EXPECT_EQ(calls, 1);
            // step runs a second time here to get the expected value, so it must be a pure
            // function of its argument.
            note(k, step(expected_arg));
            break;
          }
          default:
            // For the model, a remove is a write of the default. A key first seen by a remove
            // therefore joins the walk and counts as an entry.
            m = Map::remove(d, k, std::move(m));
            note(k, d);
            break;
        }
      }
      SCOPED_TRACE("round " + std::to_string(round) + ", batch " + std::to_string(batch));
      // The invariant is checked before the walk and the lookups, so a broken table is reported as
      // such and not through a confusing difference in order.
      ASSERT_NO_THROW(m->check_invariant());
      std::size_t buckets = 0;
      ASSERT_EQ(walk_keys<Map>(m), model_walk<KeyH>(first_writes, &buckets));
      ASSERT_EQ(m->bucket_count(), buckets);
      ASSERT_EQ(m->entry_count(), model.size());
      for (const auto& [k, v] : model) {
        ASSERT_EQ(Map::find(d, m, k), v);
      }
      // Fresh random keys, many of them absent, check that a lookup gives the default for a key
      // that was not written and not just the right value for stored ones.
      for (int i = 0; i < 40; ++i) {
        const Key k = key_gen(rng);
        const auto it = model.find(k);
        ASSERT_EQ(Map::find(d, m, k), it == model.end() ? d : it->second);
      }
    }
  }
}

TEST(MapWalk, RandomWritesWalkAsTableCreatedAtFinalSize) {
  check_random_writes<VertexMap, NatH>(
      0x5eed0001U, [](std::mt19937_64& r) { return static_cast<Vertex>(r() % 500); },
      [](std::mt19937_64& r) { return static_cast<Vertex>(r() % 100); },
      [](Vertex v) { return v + 3; });
  check_random_writes<EdgeMap, EdgeH>(
      0x5eed0002U,
      [](std::mt19937_64& r) {
        // The elements of a braced list are evaluated from left to right, so the first draw is
        // always `from`. Function arguments in parentheses would not promise that order. There are
        // 625 possible edges, enough to grow the table and few enough for keys to repeat.
        return Edge{static_cast<Vertex>(r() % 25), static_cast<Vertex>(r() % 25)};
      },
      [](std::mt19937_64& r) {
        // The numerator runs from -20 to 20 and the denominator from 1 to 6, so a zero denominator
        // cannot occur, while negative values and unreduced ones such as 2/4 do.
        return Q{static_cast<std::int64_t>(r() % 41) - 20, static_cast<std::int64_t>(r() % 6) + 1};
      },
      [](const Q& v) {
        return qplus(v, Q{1, 2});
      });
}

// Keys of every shape a table's lookups treat differently: small ones, negative ones, powers of
// two and their neighbours (where index ranges end), ones far beyond the table's size, and the
// ends of the integer range.
Vertex any_vertex(std::mt19937_64& r) {
  // The seven remainders choose a shape, and 6 falls through to the default branch. The labels
  // need no order, since each branch returns.
  switch (r() % 7) {
    case 5:
      // A power of two from 1 to 4096, or the number just below it, so the results range from 0 to
      // 4096. With a shift of 0 and the subtraction, 1 - 1 gives 0.
      return (Vertex{1} << (r() % 13)) - static_cast<Vertex>(r() % 2);
    case 0:
      return static_cast<Vertex>(r() % 300);
    case 1:
      return -static_cast<Vertex>(r() % 40) - 1;
    case 2:
      return static_cast<Vertex>(4000 + r() % 3000);
    case 3:
      // Needs more than 32 bits: the low 32 bits of these four keys are just 0 to 3, so a lookup
      // that dropped the high part would confuse them with small keys.
      return (Vertex{1} << 40) + static_cast<Vertex>(r() % 4);
    case 4:
      return r() % 2 == 0 ? std::numeric_limits<Vertex>::min() : std::numeric_limits<Vertex>::max();
    default:
      return static_cast<Vertex>(r() % 30);
  }
}

TEST(MapWalk, RandomWritesOfEveryKeyShape) {
  // The extreme numbers are used as keys only. The values begin at 0 to 99 and grow by 3 per
  // update, so adding 3 cannot overflow even when the key is the largest integer.
  check_random_writes<VertexMap, NatH>(
      0x5eed0003U, any_vertex, [](std::mt19937_64& r) { return static_cast<Vertex>(r() % 100); },
      [](Vertex v) { return v + 3; });
  check_random_writes<EdgeMap, EdgeH>(
      0x5eed0004U,
      [](std::mt19937_64& r) {
        // Mostly small pairs, so that a few shapes meet in one table.
        return r() % 3 == 0 ? Edge{any_vertex(r), any_vertex(r)}
                            : Edge{static_cast<Vertex>(r() % 40), static_cast<Vertex>(r() % 1500)};
      },
      [](std::mt19937_64& r) {
        return Q{static_cast<std::int64_t>(r() % 41) - 20, static_cast<std::int64_t>(r() % 6) + 1};
      },
      [](const Q& v) {
        return qplus(v, Q{1, 2});
      });
}

// ---------------------------------------------------------------------------------------------
// Map semantics

TEST(MapSemantics, FindOfMissingKeyGivesEachCallersDefault) {
  ExcessMap::map_type m = ExcessMap::empty(q_zero);
  EXPECT_EQ(ExcessMap::find(q_zero, m, 5), q_zero);
  // The default belongs to the call and not to the table: this map was created with zero, yet a
  // missing key gives back whatever this caller passes.
  EXPECT_EQ(ExcessMap::find(Q{7, 3}, m, 5), (Q{7, 3}));
  // 4 shares 5's bucket: a non-empty chain without 5 still gives the default.
  m = ExcessMap::replace(q_zero, 4, Q{1, 1}, std::move(m));
  EXPECT_EQ(ExcessMap::find(Q{2, 9}, m, 5), (Q{2, 9}));
  EXPECT_EQ(ExcessMap::find(Q{-1, 4}, m, 5), (Q{-1, 4}));
  EXPECT_EQ(m->entry_count(), 1U) << "find must not add the key";
  EXPECT_EQ(walk_keys<ExcessMap>(m), std::vector<Vertex>{4});
}

TEST(MapSemantics, UpdateCallsFunctionOnceWithDefaultOrStoredValue) {
  ExcessMap::map_type m = ExcessMap::empty(q_zero);
  std::vector<Q> args;
  // Records the argument before computing, so the list shows both how often the function ran and
  // which value it was given.
  auto add_half = [&args](const Q& v) {
    args.push_back(v);
    return qplus(v, Q{1, 2});
  };
  m = ExcessMap::update(q_zero, 3, add_half, std::move(m));
  EXPECT_EQ(args, std::vector<Q>{q_zero});
  // The default passed here differs from the expected value on purpose: 9/9 would come back if the
  // key had not been stored.
  EXPECT_EQ(ExcessMap::find(Q{9, 9}, m, 3), (Q{1, 2}));
  EXPECT_EQ(walk_keys<ExcessMap>(m), std::vector<Vertex>{3});

  // The second update must see the stored 1/2 and not the default. The sum is then (1*2 + 1*2) /
  // (2*2), which is 4/4.
  m = ExcessMap::update(q_zero, 3, add_half, std::move(m));
  EXPECT_EQ(args, (std::vector<Q>{q_zero, Q{1, 2}}));
  // Stored as computed, not reduced: 1/2 + 1/2 = {4; 4}.
  EXPECT_EQ(ExcessMap::find(q_zero, m, 3), (Q{4, 4}));
  EXPECT_EQ(m->entry_count(), 1U);
}

// A function handed to `update` may itself write to the same map. The result must be that of
// find, then f on a copy of what was found, then the write of f's result: each key stored once,
// and f's own writes to the key overwritten by its result. Run on each kind of table lookup:
// vertex keys (their direct slots), edge keys (their open addressing), and keys the table
// finds only through its chains.
struct ChainKey {
  std::int64_t k;
  friend bool operator==(const ChainKey&, const ChainKey&) = default;
  friend void PrintTo(const ChainKey& x, std::ostream* os) { *os << x.k; }
};
struct ChainH {
  using key_type = ChainKey;
  static bool equal(const ChainKey& a, const ChainKey& b) { return a.k == b.k; }
  // Uses the hash of plain integers, so a key of this type falls into the same bucket as the equal
  // vertex key and the same cases reach the same chains.
  static std::uint32_t hash(const ChainKey& x) { return NatH::hash(x.k); }
};

// Integers in and out of each map kind's keys and values, so one table of cases serves all.
struct VertexKind {
  using Map = VertexMap;
  using KeyH = NatH;
  static Vertex key(std::int64_t i) { return i; }
  static Vertex value(std::int64_t i) { return i; }
  static std::int64_t number(Vertex v) { return v; }
};
struct EdgeKind {
  using Map = EdgeMap;
  using KeyH = EdgeH;
  // The second component is the integer itself, so different integers give different edges; the
  // first groups them by eight. For example 5 becomes (0, 5) and 131 becomes (16, 131).
  static Edge key(std::int64_t i) { return Edge{i / 8, i}; }
  static Q value(std::int64_t i) { return Q{i, 1}; }
  // The numerator alone undoes value() because these tests build every value with denominator 1
  // and then change it only through value() again.
  static std::int64_t number(const Q& v) { return v.num; }
};
struct ChainKind {
  using Map = TotalMap<ChainH, std::int64_t>;
  using KeyH = ChainH;
  static ChainKey key(std::int64_t i) { return ChainKey{i}; }
  static std::int64_t value(std::int64_t i) { return i; }
  static std::int64_t number(std::int64_t v) { return v; }
};

// What f does to the map before it returns its argument + 1.
struct Reentry {
  // The kind decides how the other fields are read; for Remove the value is ignored, and the cases
  // pass 0.
  enum Kind { Replace, Remove, Update } kind;
  std::int64_t key;
  std::int64_t value;  // Replace: the value written; Update: what the inner f adds
};

std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> out;
  for (std::int64_t i = first; i <= last; ++i) {
    out.push_back(i);
  }
  return out;
}
// The first list is taken by value and extended, so the caller's own list stays as it was and
// calls can be nested to join three lists.
template <class T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Reentry> replaces(const std::vector<std::int64_t>& keys) {
  std::vector<Reentry> out;
  out.reserve(keys.size());
  for (const std::int64_t k : keys) {
    out.push_back({Reentry::Replace, k, 1});
  }
  return out;
}

// The key and the value stored under it are both 5, the default is 7, other keys hold 1 and f
// writes 100. Because these differ, the argument f receives shows where it came from.
constexpr std::int64_t kUpdated = 5;
constexpr std::int64_t kDefault = 7;

// expected_arg is what a lookup gives before f runs, and expected_value is that plus 1, whatever f
// itself writes under the key.
struct ReentrantCase {
  std::string name;
  // Written before the update, in order: kUpdated with 5 where listed, any other key with 1.
  std::vector<std::int64_t> before;
  std::vector<Reentry> inside;
  std::int64_t expected_arg;
  std::int64_t expected_value;
  // Every key in order of first write, for the walk.
  std::vector<std::int64_t> first_writes;
};

std::vector<ReentrantCase> reentrant_cases() {
  const std::int64_t k = kUpdated;
  // Chosen against the limit of 32 keys for 16 buckets. From 31 keys, f must add two to reach the
  // 33rd. With key 5 also present there are 32, so writing 131 alone grows the table. When f
  // writes 5 and then 131, the second write is the 33rd key.
  const std::vector<std::int64_t> others = range(100, 130);  // 31 keys
  // Traced for the first case: the key is absent, so f receives the default 7. Its own write of
  // 100 enters the key, then the result 8 replaces the 100. The key must still appear once in the
  // walk. Where f writes only 6, 8 and 9, key 5 enters after them, with the update's own write.
  return {
      {"absent; f writes the key", {}, {{Reentry::Replace, k, 100}}, kDefault, kDefault + 1, {k}},
      {"present; f writes the key first", {k}, {{Reentry::Replace, k, 100}}, 5, 6, {k}},
      {"present; f removes the key", {k}, {{Reentry::Remove, k, 0}}, 5, 6, {k}},
      {"absent; f removes the key", {}, {{Reentry::Remove, k, 0}}, kDefault, kDefault + 1, {k}},
      {"absent; f updates the key", {}, {{Reentry::Update, k, 10}}, kDefault, kDefault + 1, {k}},
      {"present; f updates the key", {k}, {{Reentry::Update, k, 10}}, 5, 6, {k}},
      {"absent; f writes other keys only",
       {},
       replaces({6, 8, 9}),
       kDefault,
       kDefault + 1,
       {6, 8, 9, k}},
      // 31 keys, then f's 131 and 132: the table grows inside f, before the update's own write.
      {"absent; f writes other keys until the table grows", others, replaces({131, 132}), kDefault,
       kDefault + 1, join(others, {131, 132, k})},
      {"present; f writes other keys until the table grows", join({k}, others), replaces({131}), 5,
       6, join(join({k}, others), {131})},
      {"absent; f writes the key, then others until the table grows", others,
       join({{Reentry::Replace, k, 100}}, replaces({131})), kDefault, kDefault + 1,
       join(others, {k, 131})},
  };
}

template <class Kind>
void check_reentrant_updates() {
  using Map = typename Kind::Map;
  using Value = typename Map::value_type;
  const Value d = Kind::value(kDefault);
  for (const ReentrantCase& c : reentrant_cases()) {
    SCOPED_TRACE(c.name);
    typename Map::map_type m = Map::empty(d);
    for (const std::int64_t k : c.before) {
      m = Map::replace(d, Kind::key(k), Kind::value(k == kUpdated ? 5 : 1), std::move(m));
    }
    // A handle of f's own, as a caller's function would hold one.
    const typename Map::map_type inner = m;
    std::vector<std::int64_t> args;
    m = Map::update(
        d, Kind::key(kUpdated),
        [&](const Value& v) {
          // The nested writes run before the argument is read. If the argument referred to the
          // table's own storage, a write of 100 or a growth would already have changed or moved it
          // by the time it is used below.
          for (const Reentry& r : c.inside) {
            const auto key = Kind::key(r.key);
            switch (r.kind) {
              case Reentry::Replace:
                (void)Map::replace(d, key, Kind::value(r.value), inner);
                break;
              case Reentry::Remove:
                (void)Map::remove(d, key, inner);
                break;
              case Reentry::Update:
                (void)Map::update(
                    d, key, [&r](const Value& w) { return Kind::value(Kind::number(w) + r.value); },
                    inner);
                break;
            }
          }
          // Reads the argument after the nested writes, so the recorded number proves that it
          // still has the value found before them.
          args.push_back(Kind::number(v));
          return Kind::value(Kind::number(v) + 1);
        },
        std::move(m));
    EXPECT_EQ(args, std::vector<std::int64_t>{c.expected_arg}) << "f is called once, on a copy";
    EXPECT_EQ(Map::find(d, m, Kind::key(kUpdated)), Kind::value(c.expected_value));
    EXPECT_NO_THROW(m->check_invariant());
    std::vector<typename Map::key_type> first_writes;
    for (const std::int64_t k : c.first_writes) {
      first_writes.push_back(Kind::key(k));
    }
    std::size_t buckets = 0;
    // The model gets the keys in order of first write, including those written inside f. A key
    // stored twice, or one lost during growth, would break the walk or the entry count.
    EXPECT_EQ(walk_keys<Map>(m), model_walk<typename Kind::KeyH>(first_writes, &buckets));
    EXPECT_EQ(m->bucket_count(), buckets);
    EXPECT_EQ(m->entry_count(), c.first_writes.size());
  }
}

TEST(MapSemantics, UpdateWhoseFunctionWritesTheSameMap) {
  check_reentrant_updates<VertexKind>();
  check_reentrant_updates<EdgeKind>();
  check_reentrant_updates<ChainKind>();
}

TEST(MapSemantics, RemoveStoresTheDefaultAndKeepsTheKey) {
  VertexMap::map_type m = VertexMap::empty(0);
  m = VertexMap::replace(0, 4, 40, std::move(m));
  // 5 was never written: it enters bucket 7 at the head, before 4.
  m = VertexMap::remove(9, 5, std::move(m));
  EXPECT_EQ(walk_keys<VertexMap>(m), (std::vector<Vertex>{5, 4}));
  // The lookup's own default is 0, so the 9 can only come from the entry that remove stored.
  EXPECT_EQ(VertexMap::find(0, m, 5), 9) << "the default passed to remove is stored";
  // Removing a present key overwrites it in place.
  m = VertexMap::remove(0, 4, std::move(m));
  EXPECT_EQ(walk_keys<VertexMap>(m), (std::vector<Vertex>{5, 4}));
  // 77 would be returned if the key were gone. Getting 0 shows that the entry is still there and
  // holds the default given to remove.
  EXPECT_EQ(VertexMap::find(77, m, 4), 0);
  EXPECT_EQ(m->entry_count(), 2U);
}

TEST(MapSemantics, ReplaceOfPresentKeyKeepsItsPlace) {
  EdgeMap::map_type m = EdgeMap::empty(q_zero);
  for (const Edge& e : kExampleEdges) {
    m = EdgeMap::replace(q_zero, e, Q{1, 1}, std::move(m));
  }
  VertexMap::map_type vm = VertexMap::empty(0);
  for (Vertex v : iota_vertices(0, 5)) {
    vm = VertexMap::replace(0, v, 1, std::move(vm));
  }
  // The walks are taken before the rewrites, so the comparison below is with the table's own
  // earlier order and needs no literal list.
  const auto edge_walk = walk_keys<EdgeMap>(m);
  const auto vertex_walk = walk_keys<VertexMap>(vm);
  // 4 is behind 5 in its chain; rewriting it must not bring it to the head.
  vm = VertexMap::replace(0, 4, 44, std::move(vm));
  m = EdgeMap::replace(q_zero, Edge{2, 3}, Q{2, 4}, std::move(m));
  EXPECT_EQ(walk_keys<VertexMap>(vm), vertex_walk);
  EXPECT_EQ(walk_keys<EdgeMap>(m), edge_walk);
  EXPECT_EQ(VertexMap::find(0, vm, 4), 44);
  EXPECT_EQ(EdgeMap::find(q_zero, m, Edge{2, 3}), (Q{2, 4})) << "values are stored unreduced";
}

TEST(MapSemantics, HandlesShareOneTableAndEmptyTablesAreSeparate) {
  VertexMap::map_type a = VertexMap::empty(0);
  VertexMap::map_type b = a;
  const VertexMap::map_type other = VertexMap::empty(0);
  // Passes the handle as a copy, so b stays usable and all three handles can be compared
  // afterwards.
  const VertexMap::map_type returned = VertexMap::replace(0, 1, 10, b);
  EXPECT_EQ(returned.get(), a.get()) << "a write hands back the same table";
  EXPECT_EQ(VertexMap::find(0, a, 1), 10);
  a = VertexMap::update(
      0, 2, [](Vertex v) { return v + 20; }, a);
  EXPECT_EQ(VertexMap::find(0, b, 2), 20);
  // The default -1 is a value that was not written to either table, so it shows that the key is
  // missing here and not merely stored with another value.
  EXPECT_EQ(VertexMap::find(-1, other, 1), -1);
  EXPECT_EQ(other->entry_count(), 0U);
  EXPECT_NE(other.get(), a.get());
}

TEST(MapSemantics, TableOutlivesTheHandleItWasCreatedWith) {
  // The first handle lives on the heap so that the test can destroy it at a chosen moment, while
  // the copy goes on holding the table.
  auto first = std::make_unique<VertexMap::map_type>(VertexMap::empty(0));
  *first = VertexMap::replace(0, 3, 30, std::move(*first));
  VertexMap::map_type copy = *first;
  EXPECT_EQ(copy.use_count(), 2U);
  first.reset();
  EXPECT_EQ(copy.use_count(), 1U);
  EXPECT_EQ(VertexMap::find(0, copy, 3), 30);
  // One hundred distinct keys take the table through two growths, to 32 buckets at the 33rd key
  // and to 64 at the 65th. Key 3 already exists and is only overwritten.
  for (Vertex v = 0; v < 100; ++v) {  // grows the surviving table
    copy = VertexMap::replace(0, v, v, std::move(copy));
  }
  EXPECT_EQ(VertexMap::find(0, copy, 99), 99);
  EXPECT_NO_THROW(copy->check_invariant());
}

// ---------------------------------------------------------------------------------------------
// Sets

TEST(Sets, DerivedSetsLeaveTheirSourceUnchanged) {
  struct Derivation {
    std::string name;
    std::function<VertexSetOrd(const VertexSetOrd&)> derive;
    std::vector<Vertex> expected;
    // Set for operations that change nothing, which must hand back the source's own tree and not
    // an equal copy. A false value only means that this is not checked: adding 9 and removing it
    // again gives equal contents but makes no promise about the tree.
    bool same_tree;  // must be the very tree of the source
  };
  const std::vector<Vertex> source_list = {8, 2, 14, 0, 10, 6, 12, 4};
  const std::vector<Vertex> ascending = {0, 2, 4, 6, 8, 10, 12, 14};
  const std::vector<Derivation> derivations = {
      {"add absent",
       [](const VertexSetOrd& s) { return VertexSet::add(5, s); },
       {0, 2, 4, 5, 6, 8, 10, 12, 14},
       false},
      {"add present", [](const VertexSetOrd& s) { return VertexSet::add(6, s); }, ascending, true},
      {"remove present",
       [](const VertexSetOrd& s) { return VertexSet::remove(8, s); },
       {0, 2, 4, 6, 10, 12, 14},
       false},
      {"remove absent", [](const VertexSetOrd& s) { return VertexSet::remove(7, s); }, ascending,
       true},
      {"add then remove", [](const VertexSetOrd& s) { return VertexSet::remove(9, s.add(9)); },
       ascending, false},
      {"filter",
       [](const VertexSetOrd& s) {
         return VertexSet::filter([](Vertex v) { return v % 4 == 0; }, s);
       },
       {0, 4, 8, 12},
       false},
      {"choice rest",
       [](const VertexSetOrd& s) { return VertexSet::choice(s)->second; },
       {2, 4, 6, 8, 10, 12, 14},
       false},
  };
  for (const auto& d : derivations) {
    SCOPED_TRACE(d.name);
    // Each derivation starts from a newly built source, so one that damaged its source could not
    // affect the next.
    const VertexSetOrd s = VertexSetOrd::of_list(source_list);
    const VertexSetOrd t = d.derive(s);
    EXPECT_EQ(VertexSet::to_list(t), d.expected);
    EXPECT_NO_THROW(t.check_invariant());
    // The source is examined after the derivation. 5 and 8 are the elements that two of the
    // derivations add and remove, so a change made in place would show here.
    EXPECT_EQ(VertexSet::to_list(s), ascending);
    EXPECT_FALSE(VertexSet::mem(5, s));
    EXPECT_TRUE(VertexSet::mem(8, s));
    EXPECT_NO_THROW(s.check_invariant());
    if (d.same_tree) {
      EXPECT_TRUE(t.same_tree(s));
    }
  }
}

TEST(Sets, ChoiceGivesLeastElementAndTheRest) {
  EXPECT_FALSE(VertexSet::choice(VertexSet::empty).has_value());
  EXPECT_FALSE(EdgeSet::choice(EdgeSet::empty).has_value());

  const auto v = VertexSet::choice(VertexSetOrd::of_list(std::vector<Vertex>{3, 1, 2}));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->first, 1);
  EXPECT_EQ(VertexSet::to_list(v->second), (std::vector<Vertex>{2, 3}));

  // Edges are ordered by their first component and then by their second, so (0, 1) is the least
  // although it comes last in the list.
  const auto e = EdgeSet::choice(EdgeSetOrd::of_list(std::vector<Edge>{{2, 3}, {0, 3}, {0, 1}}));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->first, (Edge{0, 1}));
  EXPECT_EQ(EdgeSet::to_list(e->second), (std::vector<Edge>{{0, 3}, {2, 3}}));
}

TEST(Sets, OfListSortsAndCollapsesDuplicates) {
  const std::vector<Edge> reversed(kExampleEdges.rbegin(), kExampleEdges.rend());
  // Ten entries, with (0, 3) and (4, 1) given twice, so eight must remain.
  const std::vector<Edge> shuffled_with_repeats = {{4, 1}, {0, 3}, {4, 5}, {0, 3}, {1, 2},
                                                   {2, 5}, {0, 1}, {3, 4}, {4, 1}, {2, 3}};
  for (const auto& list : {kExampleEdges, reversed, shuffled_with_repeats}) {
    const EdgeSetOrd s = EdgeSetOrd::of_list(list);
    EXPECT_EQ(EdgeSet::to_list(s), kExampleEdges);
    EXPECT_EQ(EdgeSet::size(s), 8);
  }
  const VertexSetOrd v = VertexSetOrd::of_list(std::vector<Vertex>{3, 1, 3, 2, 1, 3});
  EXPECT_EQ(VertexSet::size(v), 3);
  EXPECT_EQ(VertexSet::to_list(v), (std::vector<Vertex>{1, 2, 3}));
  EXPECT_EQ(VertexSet::size(VertexSet::empty), 0);
  EXPECT_TRUE(VertexSet::to_list(VertexSet::empty).empty());
}

TEST(Sets, VertexFindFirstStopsAtFirstMatchInAscendingOrder) {
  const VertexSetOrd s = VertexSetOrd::of_list(std::vector<Vertex>{5, 3, 1, 0, 4, 2});
  std::vector<Vertex> calls;
  // Holds for 2 and 4 but not for 3. The vertex search goes through the elements one by one in
  // ascending order, so unlike the edge search it does not need a condition that stays true once
  // it holds.
  auto two_or_four = [&calls](Vertex v) {
    calls.push_back(v);
    return v == 2 || v == 4;
  };
  EXPECT_EQ(VertexSet::find_first(two_or_four, s), std::optional<Vertex>(2));
  EXPECT_EQ(calls, (std::vector<Vertex>{0, 1, 2}));

  calls.clear();
  // A condition that fails everywhere forces a complete walk, which shows that each element is
  // asked once and in ascending order.
  auto never = [&calls](Vertex v) {
    calls.push_back(v);
    return false;
  };
  EXPECT_EQ(VertexSet::find_first(never, s), std::nullopt);
  EXPECT_EQ(calls, iota_vertices(0, 5));

  calls.clear();
  EXPECT_EQ(VertexSet::find_first(never, VertexSet::empty), std::nullopt);
  EXPECT_TRUE(calls.empty());
}

// Most levels an AVL tree of n elements can have.
int max_avl_height(std::size_t n) {
  std::size_t fewest_lo = 0;  // fewest elements of an AVL tree of height h - 1
  std::size_t fewest = 1;     // ... of height h
  int h = 1;
  while (true) {
    // The sparsest tree has a root, one sparsest subtree of the height below and one of the height
    // below that, so the counts run 1, 2, 4, 7, 12. For n = 8, seven elements allow height 4 and
    // twelve would be needed for 5, so the answer is 4.
    const std::size_t next = fewest + fewest_lo + 1;
    if (next > n) {
      // The loop starts at height 1, so the empty tree needs its own answer.
      return n == 0 ? 0 : h;
    }
    fewest_lo = fewest;
    fewest = next;
    ++h;
  }
}

TEST(Sets, EdgeFindFirstSearchesOnePathOfTheTree) {
  const EdgeSetOrd s = EdgeSetOrd::of_list(kExampleEdges);
  std::vector<Edge> calls;
  // The edge search follows a single path down the tree, which is correct only if the condition
  // stays true for all later elements once it holds. A bound on `from` does so, because edges are
  // ordered by `from` first.
  auto from_at_least_2 = [&calls](const Edge& e) {
    calls.push_back(e);
    return e.from >= 2;
  };
  EXPECT_EQ(EdgeSet::find_first(from_at_least_2, s), std::optional<Edge>(Edge{2, 3}));
  EXPECT_LE(calls.size(), static_cast<std::size_t>(max_avl_height(8)));
  const std::set<Edge, KeyLess> distinct(calls.begin(), calls.end());
  EXPECT_EQ(distinct.size(), calls.size());

  // Monotone thresholds on random sets of random shapes: the least element at or above the
  // threshold, after at most one call per level.
  std::mt19937_64 rng(0xed6e5U);
  for (int round = 0; round < 300; ++round) {
    // Up to 59 edges drawn from 100 possible ones, so lists can be empty and usually contain
    // repeats. The insertion order is random, which varies the shape of the tree.
    std::vector<Edge> list(rng() % 60);
    for (Edge& e : list) {
      e = Edge{static_cast<Vertex>(rng() % 10), static_cast<Vertex>(rng() % 10)};
    }
    const EdgeSetOrd t = EdgeSetOrd::of_list(list);
    const std::set<Edge, KeyLess> model(list.begin(), list.end());
    // The coordinates go up to 10 while those of the edges stop at 9, so the threshold can lie
    // above every element and the search must then find nothing.
    const Edge threshold{static_cast<Vertex>(rng() % 11), static_cast<Vertex>(rng() % 11)};
    std::size_t n_calls = 0;
    const std::optional<Edge> got = EdgeSet::find_first(
        [&](const Edge& e) {
          ++n_calls;
          return EdgeT::compare(e, threshold) >= 0;
        },
        t);
    const auto it = model.lower_bound(threshold);
    EXPECT_EQ(got, it == model.end() ? std::nullopt : std::optional<Edge>(*it));
    // The limit uses the number of distinct edges. The list's length would count repeats and make
    // the limit too loose.
    EXPECT_LE(n_calls, static_cast<std::size_t>(max_avl_height(model.size())));
  }
}

TEST(Sets, FilterCallsPredicateOncePerElementAscending) {
  const EdgeSetOrd s = EdgeSetOrd::of_list(
      std::vector<Edge>{{4, 5}, {0, 3}, {2, 3}, {1, 2}, {4, 1}, {0, 1}, {3, 4}, {2, 5}});
  std::vector<Edge> calls;
  const EdgeSetOrd to3 = EdgeSet::filter(
      [&calls](const Edge& e) {
        calls.push_back(e);
        return e.to == 3;
      },
      s);
  // The set was built from an unsorted list, so ascending calls show that the filter follows the
  // tree's order and not the order of insertion.
  EXPECT_EQ(calls, kExampleEdges);
  EXPECT_EQ(EdgeSet::to_list(to3), (std::vector<Edge>{{0, 3}, {2, 3}}));
  EXPECT_NO_THROW(to3.check_invariant());

  const EdgeSetOrd all = EdgeSet::filter([](const Edge&) { return true; }, s);
  EXPECT_EQ(EdgeSet::to_list(all), kExampleEdges);

  int empty_calls = 0;
  const VertexSetOrd none = VertexSet::filter(
      [&empty_calls](Vertex) {
        ++empty_calls;
        return true;
      },
      VertexSet::empty);
  EXPECT_EQ(empty_calls, 0);
  EXPECT_TRUE(none.is_empty());
}

// An integer per element, for predicates that mix the elements up.
Vertex code(Vertex v) {
  return v;
}
// Different edges with coordinates from 0 to 12 get different numbers. The remainder of such a
// number flips back and forth along the edge order, so the conditions built on it do not split a
// set into a lower and an upper part.
Vertex code(const Edge& e) {
  return e.from * 13 + e.to;
}

// Seeded random add/remove/filter/choice on random earlier versions; every version is kept and
// compared with its std::set after it is made and again once all the others exist.
template <class Rec, class Gen>
void check_persistence(std::uint64_t seed, Gen gen,
                       const std::vector<typename Rec::element_type>& universe) {
  using T = typename Rec::element_type;
  using Set = typename Rec::set_type;
  using Model = std::set<T, KeyLess>;
  std::mt19937_64 rng(seed);
  // Version 0 is the empty set, so there is always an earlier version to choose from.
  std::vector<std::pair<Set, Model>> versions = {{Rec::empty, Model{}}};

  auto check = [&universe](const Set& s, const Model& m) {
    ASSERT_NO_THROW(s.check_invariant());
    ASSERT_EQ(Rec::to_list(s), std::vector<T>(m.begin(), m.end()));
    ASSERT_EQ(Rec::size(s), static_cast<std::int64_t>(m.size()));
    // The universe also contains values the generator does not produce, so membership is tested on
    // elements that cannot be in the set as well as on likely ones.
    for (const T& x : universe) {
      ASSERT_EQ(Rec::mem(x, s), m.count(x) == 1) << testing::PrintToString(x);
    }
    const auto c = Rec::choice(s);
    ASSERT_EQ(c.has_value(), !m.empty());
    if (c) {
      // The chosen element must be the least one, and the remainder must be everything after it.
      // The comparison with the list of s above would have stopped the check already if the
      // contents differed.
      ASSERT_EQ(c->first, *m.begin());
      ASSERT_EQ(Rec::to_list(c->second), std::vector<T>(std::next(m.begin()), m.end()));
    }
  };

  for (int step = 0; step < 2500; ++step) {
    // Seven times in ten the newest version is extended, so sets grow large. Otherwise any kept
    // version may be the base, which makes branches share parts of their trees.
    const std::size_t base = rng() % 10 < 7 ? versions.size() - 1 : rng() % versions.size();
    const Set s = versions[base].first;
    Model m = versions[base].second;
    Set t;
    const T x = gen(rng);
    switch (rng() % 10) {
      case 0: {
        const auto mod = static_cast<Vertex>(rng() % 5 + 2);
        // The modulus is between 2 and 6. The same condition is applied to the model below,
        // negated because erase_if names what to drop.
        auto keep = [mod](const T& y) { return code(y) % mod != 0; };
        t = Rec::filter(keep, s);
        std::erase_if(m, [&keep](const T& y) { return !keep(y); });
        break;
      }
      case 1: {
        const auto c = Rec::choice(s);
        if (c) {
          t = c->second;
          m.erase(m.begin());
        } else {
          // An empty set offers no choice, so the version is carried on unchanged and the model
          // stays empty too.
          t = s;
        }
        break;
      }
      case 2:
      case 3:
      case 4:
        t = Rec::remove(x, s);
        // erase returns how many elements it removed, so 0 means that x was absent and the set
        // must come back with the same tree.
        if (m.erase(x) == 0) {
          ASSERT_TRUE(t.same_tree(s)) << "remove of an absent element rebuilt the tree";
        }
        break;
      // The remaining five of ten outcomes add, against three that remove one element, so the sets
      // tend to grow between filters.
      default:
        t = Rec::add(x, s);
        if (!m.insert(x).second) {
          ASSERT_TRUE(t.same_tree(s)) << "add of a present element rebuilt the tree";
        }
        break;
    }
    SCOPED_TRACE("step " + std::to_string(step));
    check(t, m);
    versions.emplace_back(t, std::move(m));
  }
  // By now later versions have been derived from many of these, so a change made in a shared part
  // of a tree would show in an older version that passed its first check.
  for (std::size_t i = 0; i < versions.size(); ++i) {
    SCOPED_TRACE("version " + std::to_string(i));
    check(versions[i].first, versions[i].second);
  }
}

// A large edge set asked often answers from its membership index; the
// answers must stay those of the tree, for the set and for sets derived
// from it (which have roots, and indexes, of their own).
TEST(Sets, MemAgreesWithTheTreeOnceIndexed) {
  std::mt19937_64 rng(11);
  // The numbers drawn through a distribution may differ between standard libraries even with one
  // seed. That does no harm, since every answer is compared with a model fed the same draws.
  std::uniform_int_distribution<Vertex> pick(0, 60);
  std::set<std::pair<Vertex, Vertex>> model;
  EdgeSetOrd s;
  for (int i = 0; i < 1500; ++i) {
    const Edge e{pick(rng), pick(rng)};
    model.insert({e.from, e.to});
    s = s.add(e);
  }
  // The least edge is taken out and (-1, -1), smaller than any drawn edge, is put in, so the
  // derived set differs from its source in exactly two elements.
  const EdgeSetOrd derived = s.remove(s.min().value()).add(Edge{-1, -1});
  std::set<std::pair<Vertex, Vertex>> derived_model = model;
  // The erase must come before the insert: once (-1, -1) is in the model it is the first element,
  // and erasing the beginning would take it out again.
  derived_model.erase(derived_model.begin());
  derived_model.insert({-1, -1});
  // Enough queries to index both roots several times over.
  for (int i = 0; i < 20000; ++i) {
    // Shifting by one asks for coordinates from -1 to 59, so some queries fall outside the source
    // set's range and (-1, -1) belongs to the derived set alone.
    const Edge e{pick(rng) - 1, pick(rng) - 1};
    ASSERT_EQ(EdgeSet::mem(e, s), model.contains({e.from, e.to})) << e.from << "," << e.to;
    ASSERT_EQ(EdgeSet::mem(e, derived), derived_model.contains({e.from, e.to}));
  }
  s.check_invariant();
  derived.check_invariant();
}

// Once a root has been walked or asked often enough, its walks and its membership come from its
// cache: a bitmap, a hash table or a binary search, by the shape of the elements. Each must
// answer as the tree does, and a set derived from a cached root must not inherit the cache.
template <class Rec>
void check_cached_root(const std::vector<typename Rec::element_type>& elements,
                       const std::vector<typename Rec::element_type>& probes) {
  using T = typename Rec::element_type;
  using Set = typename Rec::set_type;
  // Both lists must be non-empty, because their first elements are used below. The elements may
  // repeat; the model collapses them in the same way.
  const Set s = Set::of_list(elements);
  const std::set<T, KeyLess> model(elements.begin(), elements.end());
  const std::vector<T> listed(model.begin(), model.end());
  ASSERT_FALSE(s.has_root_cache());
  // Two walks cost about what building the cache does.
  ASSERT_EQ(Rec::size(s), static_cast<std::int64_t>(model.size()));
  ASSERT_EQ(Rec::to_list(s), listed);
  ASSERT_TRUE(s.has_root_cache());
  ASSERT_NO_THROW(s.check_invariant());

  for (const T& x : probes) {
    ASSERT_EQ(Rec::mem(x, s), model.contains(x)) << testing::PrintToString(x);
  }
  // The same questions as before, now asked of the cached root; the answers must not change.
  ASSERT_EQ(Rec::to_list(s), listed);
  ASSERT_EQ(Rec::size(s), static_cast<std::int64_t>(model.size()));
  std::vector<T> asked;
  // The condition is not ordered along the set, so the search has to ask each element in turn. A
  // negative number has a remainder of 0 or below in C++, so elements with a negative code do not
  // match.
  const auto third = s.find_ascending([&asked](const T& x) {
    asked.push_back(x);
    return code(x) % 3 == 2;
  });
  const auto expected_third =
      std::find_if(listed.begin(), listed.end(), [](const T& x) { return code(x) % 3 == 2; });
  ASSERT_EQ(third.has_value(), expected_third != listed.end());
  // The expected calls include the matching element itself, hence the step past it. Without a
  // match all elements must have been asked.
  ASSERT_EQ(asked, std::vector<T>(listed.begin(), expected_third == listed.end()
                                                      ? listed.end()
                                                      : std::next(expected_third)));
  std::vector<T> kept;
  std::copy_if(listed.begin(), listed.end(), std::back_inserter(kept),
               [](const T& x) { return code(x) % 3 != 0; });
  ASSERT_EQ(Rec::to_list(Rec::filter([](const T& x) { return code(x) % 3 != 0; }, s)), kept);

  // Adds first and then removes the source's least element, and the model below repeats that
  // order. The order matters if the two are the same element: it must end up absent.
  const Set derived = Rec::remove(listed.front(), Rec::add(probes.front(), s));
  ASSERT_FALSE(derived.has_root_cache());
  std::set<T, KeyLess> derived_model = model;
  derived_model.insert(probes.front());
  derived_model.erase(listed.front());
  // Listing three times is more walking than gave the source its cache, so the later membership
  // answers may come from a cache of the derived set, which must then reflect its own elements.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Rec::to_list(derived), std::vector<T>(derived_model.begin(), derived_model.end()));
  }
  ASSERT_NO_THROW(derived.check_invariant());
  for (const T& x : probes) {
    ASSERT_EQ(Rec::mem(x, derived), derived_model.contains(x)) << testing::PrintToString(x);
  }
}

TEST(Sets, CachedRootsAnswerAsTheirTrees) {
  std::mt19937_64 rng(12);
  // The count is the number of draws, not of different edges: 600 draws from the 1681 pairs with
  // coordinates 0 to 40 will contain repeats.
  auto edges = [&rng](Vertex lo, Vertex hi, int count) {
    std::uniform_int_distribution<Vertex> pick(lo, hi);
    std::vector<Edge> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      out.push_back(Edge{pick(rng), pick(rng)});
    }
    return out;
  };
  {
    SCOPED_TRACE("edges with small coordinates: the bitmap");
    // The probes go beyond the elements on both sides, to -2 and 45, and the extra ones sit around
    // 63 and 64. All coordinates outside 0 to 40 must be reported absent.
    check_cached_root<EdgeSet>(edges(0, 40, 600),
                               join(edges(-2, 45, 3000), {{64, 0}, {0, 64}, {63, 63}, {64, 64}}));
  }
  {
    SCOPED_TRACE("edges with a negative coordinate: the hash table");
    // Two edges with a negative coordinate are enough to change the shape. The probe (-7, 5) is
    // one of them with its ends exchanged and must not be found.
    check_cached_root<EdgeSet>(join(edges(0, 40, 600), {{-1, 3}, {5, -7}}),
                               join(edges(-8, 45, 3000), {{-1, 3}, {5, -7}, {-7, 5}}));
  }
  {
    SCOPED_TRACE("edges too far apart for a bitmap: the hash table");
    // 2^33 does not fit in 32 bits, where it would be cut down to 0. The probe (2, 2^33) exchanges
    // the ends of a stored edge and must be absent.
    const std::vector<Edge> far = {{0, Vertex{1} << 20}, {Vertex{1} << 33, 2}};
    check_cached_root<EdgeSet>(join(edges(0, 40, 600), far),
                               join(edges(0, 45, 3000), join(far, {{2, Vertex{1} << 33}})));
  }
  {
    SCOPED_TRACE("vertices: a binary search");
    // The elements are every third number from -30 to 399, and the probes are all the numbers from
    // -40 to 420. This covers hits, gaps between elements and values beyond both ends.
    check_cached_root<VertexSet>(iota_vertices(-30, 400, 3), iota_vertices(-40, 420));
  }
}

TEST(Sets, RandomOperationsAgreeWithStdSetAtEveryVersion) {
  // The generator gives 0 to 149, so -1 and 150 are in the universe but in no version.
  std::vector<Vertex> vertices = iota_vertices(-1, 150);
  check_persistence<VertexSet>(
      0x9e45157U, [](std::mt19937_64& r) { return static_cast<Vertex>(r() % 150); }, vertices);

  std::vector<Edge> edges;
  // The universe goes up to 12 in both coordinates while the generator stops at 11, so 25 of the
  // 169 edges are absent from every version.
  for (Vertex a = 0; a <= 12; ++a) {
    for (Vertex b = 0; b <= 12; ++b) {
      edges.push_back(Edge{a, b});
    }
  }
  check_persistence<EdgeSet>(
      0x9e45158U,
      [](std::mt19937_64& r) {
        return Edge{static_cast<Vertex>(r() % 12), static_cast<Vertex>(r() % 12)};
      },
      edges);
}

// ---------------------------------------------------------------------------------------------
// Equality records and folds

TEST(Equality, NatAndTupleAgreeWithComponentwiseEquality) {
  struct NatCase {
    Vertex n;
    Vertex m;
    bool equal;
  };
  for (const auto& c : std::vector<NatCase>{{0, 0, true},
                                            {0, 3, false},
                                            {3, 0, false},
                                            {5, 5, true},
                                            {4, 7, false},
                                            {7, 4, false}}) {
    SCOPED_TRACE(std::to_string(c.n) + " vs " + std::to_string(c.m));
    // Each pair is put to both forms of the test, the plain truth value and the two-way decision,
    // so that the two cannot drift apart.
    EXPECT_EQ(Nat::eqb(c.n, c.m), c.equal);
    EXPECT_EQ(Nat::equal(c.n, c.m), c.equal ? EqDecision::Equal : EqDecision::Different);
  }
  struct TupleCase {
    Edge a;
    Edge b;
    bool equal;
  };
  // The pairs differ in the second part only, in the first only, and by exchange of the ends, so a
  // comparison that skips a part or ignores the order fails.
  for (const auto& c : std::vector<TupleCase>{{{1, 2}, {1, 3}, false},
                                              {{1, 2}, {1, 2}, true},
                                              {{0, 2}, {1, 2}, false},
                                              {{2, 1}, {1, 2}, false},
                                              {{0, 0}, {0, 0}, true}}) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(Tuple::eqb(c.a, c.b), c.equal);
    EXPECT_EQ(Tuple::equal(c.a, c.b), c.equal ? EqDecision::Equal : EqDecision::Different);
  }
}

TEST(Folds, SubtractionShowsOrderAndAssociation) {
  const std::vector<Vertex> xs = {1, 2, 3};
  // Evaluated from the left: 10 - 1 = 9, 9 - 2 = 7, 7 - 3 = 4.
  EXPECT_EQ(fold_left([](Vertex acc, Vertex x) { return acc - x; }, xs, Vertex{10}), 4);
  // [1, 2, 3] is symmetric enough that a forward walk also gives -8: the calls tell them apart.
  std::vector<std::pair<Vertex, Vertex>> calls;
  auto minus = [&calls](Vertex x, Vertex acc) {
    calls.emplace_back(x, acc);
    return x - acc;
  };
  // From the right: 3 - 10 = -7, 2 - (-7) = 9, 1 - 9 = -8. Going forward would give 1 - 10 = -9, 2
  // - (-9) = 11, 3 - 11 = -8, the same result from different calls.
  EXPECT_EQ(fold_right(minus, Vertex{10}, xs), -8);
  EXPECT_EQ(calls, (std::vector<std::pair<Vertex, Vertex>>{{3, 10}, {2, -7}, {1, 9}}));

  const std::vector<Vertex> none;
  // Reports a failure if it is called at all, while the results below must still be the untouched
  // starting value.
  auto must_not_run = [](Vertex a, Vertex) {
    ADD_FAILURE() << "f called on an empty list";
    return a;
  };
  EXPECT_EQ(fold_left(must_not_run, none, Vertex{10}), 10);
  EXPECT_EQ(fold_right(must_not_run, Vertex{10}, none), 10);
}

// A nesting fold_right would need ten million stack frames here.
TEST(Folds, TenMillionElementsInConstantStack) {
  std::vector<std::uint8_t> xs(10'000'000);
  std::int64_t alternating = 0;  // x1 - x2 + x3 - ...
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    xs[i] = static_cast<std::uint8_t>(i % 7);
    // The value is widened to a signed 64-bit integer before it is negated, so the sum is kept in
    // a signed type throughout.
    alternating += i % 2 == 0 ? xs[i] : -std::int64_t{xs[i]};
    sum += xs[i];
  }
  // Folding from the right gives x1 - (x2 - (... - (xn - init))), where each level flips the sign
  // of what is inside. With an even number of elements the starting value keeps its sign; an odd
  // length would need it subtracted.
  const std::int64_t init = 5;  // even length: init enters with a plus sign
  EXPECT_EQ(fold_right([](std::uint8_t x, std::int64_t acc) { return x - acc; }, init, xs),
            alternating + init);
  // From the left every element is simply subtracted, so the result is the starting value minus
  // the plain sum. It differs from the alternating one, so the two folds cannot be mistaken for
  // each other.
  EXPECT_EQ(fold_left([](std::int64_t acc, std::uint8_t x) { return acc - x; }, xs, init),
            init - sum);
}

}  // namespace

}  // namespace pushrelabel
