// The lookup indexes that speed up the collections without deciding anything they answer: the
// presence grid, the open addressing over edges, the vertex and edge tables' side indexes, and
// the ordered sets' root caches. Each is checked on its own against a model, with keys it holds,
// keys it does not, and keys of every shape its ranges treat differently, so that any of them can
// be changed or dropped without leaning on the tests of the tables and sets that use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collections/presence_grid.hpp"
#include "collections/probe_table.hpp"
#include "collections/root_cache.hpp"
#include "collections/side_index.hpp"
#include "collections/types.hpp"
#include "testkit/edge_printer.hpp"

namespace pushrelabel {

namespace {

using i64 = std::int64_t;

constexpr i64 kMax = std::numeric_limits<i64>::max();
constexpr i64 kMin = std::numeric_limits<i64>::min();

struct EdgeLess {
  bool operator()(const Edge& a, const Edge& b) const { return EdgeT::compare(a, b) < 0; }
};

// Ends of every shape: small ones, the edges of power-of-two ranges, negative ones, ones far
// beyond any grid, and the ends of the integer range.
i64 any_end(std::mt19937_64& r) {
  switch (r() % 6) {
    case 0:
      return (i64{1} << (r() % 13)) - static_cast<i64>(r() % 2);
    case 1:
      return -static_cast<i64>(r() % 5) - 1;
    case 2:
      return (i64{1} << 33) + static_cast<i64>(r() % 3);
    case 3:
      return r() % 2 == 0 ? kMin : kMax;
    default:
      return static_cast<i64>(r() % 40);
  }
}

// ---------------------------------------------------------------------------------------------
// Presence grid

TEST(PresenceGrid, CoveringRefusesAGridOverItsBudget) {
  struct Case {
    std::uint64_t top;
    std::size_t elements;
    std::optional<std::uint64_t> side;  // nothing: refused
  };
  // The budget is 64 bits an element, and never less than 2^22 bits.
  const std::vector<Case> cases = {
      {0, 0, 1},
      {1, 1, 2},
      {2, 1, 4},
      {2047, 0, 2048},  // 2^22 bits: the floor
      {2048, 0, std::nullopt},
      {2048, std::size_t{1} << 18, 4096},  // 2^24 bits for 2^18 elements
      {4095, (std::size_t{1} << 18) - 1, std::nullopt},
      {std::uint64_t{1} << 40, 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("top " + std::to_string(c.top) + ", " + std::to_string(c.elements) + " elements");
    const std::optional<PresenceGrid> g = PresenceGrid::covering(c.top, c.elements);
    ASSERT_EQ(g.has_value(), c.side.has_value());
    if (!g) {
      continue;
    }
    const auto side = static_cast<i64>(*c.side);
    EXPECT_TRUE(g->in_use());
    EXPECT_TRUE(g->covers(side - 1, side - 1));
    EXPECT_FALSE(g->covers(side, 0));
    EXPECT_FALSE(g->covers(0, side));
    EXPECT_FALSE(g->covers(-1, 0));
    EXPECT_FALSE(g->covers(0, kMin));
    EXPECT_EQ(g->count(), 0U);
  }
  const PresenceGrid none;
  EXPECT_FALSE(none.in_use());
  EXPECT_FALSE(none.covers(0, 0));
}

TEST(PresenceGrid, BitsAgreeWithASet) {
  std::mt19937_64 rng(21);
  for (const std::uint64_t top : {0U, 5U, 63U, 64U, 700U}) {
    SCOPED_TRACE("top " + std::to_string(top));
    PresenceGrid g = PresenceGrid::covering(top, 10).value();
    std::set<std::pair<i64, i64>> model;
    const auto t = static_cast<i64>(top);
    for (int i = 0; i < 300; ++i) {
      const i64 a = static_cast<i64>(rng() % (top + 1));
      const i64 b = static_cast<i64>(rng() % (top + 1));
      g.set(a, b);
      model.insert({a, b});
    }
    EXPECT_EQ(g.count(), model.size());
    for (i64 a = 0; a <= std::min<i64>(t, 80); ++a) {
      for (i64 b = 0; b <= std::min<i64>(t, 80); ++b) {
        ASSERT_EQ(g.test(a, b), model.contains({a, b})) << a << ", " << b;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Open addressing over edges

TEST(ProbeTable, FindsWhatWasPlacedAndNothingElse) {
  std::mt19937_64 rng(22);
  std::deque<Edge> items;  // addresses stay put
  std::set<Edge, EdgeLess> model;
  ProbeTable<const Edge> t;
  EXPECT_EQ(t.find(Edge{0, 0}), nullptr);
  EXPECT_FALSE(t.has_room_for(1));
  for (int i = 0; i < 2000; ++i) {
    const Edge e{any_end(rng), any_end(rng)};
    if (!model.insert(e).second) {
      continue;
    }
    items.push_back(e);
    if (t.has_room_for(items.size())) {
      t.place(&items.back());
    } else {
      t.assign(items);
    }
    if (i % 100 == 0) {
      ASSERT_EQ(t.count(), items.size());
    }
  }
  for (const Edge& x : items) {
    ASSERT_EQ(t.find(x), &x) << testing::PrintToString(x);
  }
  for (int i = 0; i < 5000; ++i) {
    const Edge e{any_end(rng), any_end(rng)};
    const Edge* found = t.find(e);
    ASSERT_EQ(found != nullptr, model.contains(e)) << testing::PrintToString(e);
    if (found != nullptr) {
      ASSERT_EQ(*found, e);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Side indexes of the vertex and edge tables, driven as a table drives them: every entry added
// once, in a deque that keeps addresses, values overwritten through wrote().

template <class Key>
struct TestEntry {
  Key key;
  i64 value;
};

template <class Index, class Key, class KeyGen>
void check_side_index(std::uint64_t seed, KeyGen key_gen) {
  using Entry = TestEntry<Key>;
  std::mt19937_64 rng(seed);
  std::deque<Entry> entries;
  std::map<Key, Entry*, EdgeLess> by_edge;
  std::map<Key, Entry*> by_vertex;
  auto& model = [&]() -> auto& {
    if constexpr (std::same_as<Key, Edge>) {
      return by_edge;
    } else {
      return by_vertex;
    }
  }
  ();
  Index index;
  constexpr i64 d = -1;
  auto check_probe = [&](const Key& k) {
    if (!index.covers(k)) {
      return;
    }
    const auto it = model.find(k);
    Entry* expected = it == model.end() ? nullptr : it->second;
    ASSERT_EQ(index.at(k), expected) << testing::PrintToString(k);
    ASSERT_EQ(index.value_or(k, d), expected == nullptr ? d : expected->value);
  };
  for (int i = 0; i < 3000; ++i) {
    const Key k = key_gen(rng);
    const auto v = static_cast<i64>(rng() % 1000);
    if (const auto it = model.find(k); it != model.end()) {
      it->second->value = v;
      index.wrote(*it->second);
    } else {
      Entry& e = entries.emplace_back(Entry{k, v});
      model.emplace(k, &e);
      index.add(&e, entries);
    }
    check_probe(k);
    check_probe(key_gen(rng));
    if (i % 250 == 0) {
      ASSERT_NO_THROW(index.check(entries));
    }
  }
  for (const auto& [k, e] : model) {
    check_probe(k);
  }
  ASSERT_NO_THROW(index.check(entries));
}

i64 any_vertex(std::mt19937_64& r) {
  return r() % 3 == 0 ? any_end(r) : static_cast<i64>(r() % 9000);
}

TEST(SideIndex, DenseIndexAgreesWithAMap) {
  using Index = side_index::DenseIndex<TestEntry<Vertex>>;
  check_side_index<Index, Vertex>(23, any_vertex);

  // Slots cover what the entries allow: keys below 4096 at once, larger ones once there are an
  // eighth as many entries, negative ones and far ones never.
  Index index;
  std::deque<TestEntry<Vertex>> entries;
  auto add = [&](Vertex k) { index.add(&entries.emplace_back(TestEntry<Vertex>{k, k}), entries); };
  add(4095);
  EXPECT_TRUE(index.covers(4095));
  add(5000);
  EXPECT_FALSE(index.covers(5000));
  EXPECT_EQ(index.at(4095), &entries.front()) << "a key outside the slots leaves them be";
  add(-3);
  add(i64{1} << 40);
  EXPECT_FALSE(index.covers(-3));
  EXPECT_FALSE(index.covers(i64{1} << 40));
  EXPECT_FALSE(index.covers(kMin));
  EXPECT_NO_THROW(index.check(entries));
}

// The slot keeps a copy of its entry's value, so a value written without wrote() is stale.
TEST(SideIndex, DenseIndexCheckFindsAStaleValue) {
  side_index::DenseIndex<TestEntry<Vertex>> index;
  std::deque<TestEntry<Vertex>> entries;
  for (Vertex k = 0; k < 10; ++k) {
    index.add(&entries.emplace_back(TestEntry<Vertex>{k, 1}), entries);
  }
  entries[4].value = 2;
  EXPECT_THROW(index.check(entries), std::logic_error);
  index.wrote(entries[4]);
  EXPECT_NO_THROW(index.check(entries));
  EXPECT_EQ(index.value_or(4, 0), 2);
}

TEST(SideIndex, PairIndexAgreesWithAMap) {
  using Index = side_index::PairIndex<TestEntry<Edge>>;
  check_side_index<Index, Edge>(24, [](std::mt19937_64& r) {
    return r() % 4 == 0 ? Edge{any_end(r), any_end(r)}
                        : Edge{static_cast<i64>(r() % 50), static_cast<i64>(r() % 3000)};
  });
  // A grid only ever of small pairs, so every miss inside it comes from its bits.
  check_side_index<Index, Edge>(25, [](std::mt19937_64& r) {
    return Edge{static_cast<i64>(r() % 60), static_cast<i64>(r() % 60)};
  });
}

// An entry whose key changes after it was added is no longer where the index put it.
TEST(SideIndex, PairIndexCheckFindsAMovedKey) {
  side_index::PairIndex<TestEntry<Edge>> index;
  std::deque<TestEntry<Edge>> entries;
  for (i64 k = 0; k < 10; ++k) {
    index.add(&entries.emplace_back(TestEntry<Edge>{Edge{k, k + 1}, 0}), entries);
  }
  EXPECT_NO_THROW(index.check(entries));
  entries[3].key = Edge{30, 3};
  EXPECT_THROW(index.check(entries), std::logic_error);
}

// ---------------------------------------------------------------------------------------------
// Root caches

template <class T, class Cmp, class Less>
void check_root_cache(const std::vector<T>& elements, const std::vector<T>& probes) {
  using Cache = typename root_cache::For<T, Cmp>::type;
  const std::set<T, Less> model(elements.begin(), elements.end());
  const std::vector<T> flat(model.begin(), model.end());
  const Cache cache(flat);
  EXPECT_EQ(cache.flat(), flat);
  for (const T& x : flat) {
    ASSERT_TRUE(cache.contains(x)) << testing::PrintToString(x);
  }
  for (const T& x : probes) {
    ASSERT_EQ(cache.contains(x), model.contains(x)) << testing::PrintToString(x);
  }
  EXPECT_NO_THROW(cache.check(flat));
  if (!flat.empty()) {
    const std::vector<T> fewer(flat.begin() + 1, flat.end());
    EXPECT_THROW(cache.check(fewer), std::logic_error) << "the tree lacks an element";
  }
}

std::vector<Edge> random_edges(std::mt19937_64& rng, i64 lo, i64 hi, int count) {
  std::uniform_int_distribution<i64> pick(lo, hi);
  std::vector<Edge> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    out.push_back(Edge{pick(rng), pick(rng)});
  }
  return out;
}

std::vector<Edge> join(std::vector<Edge> a, const std::vector<Edge>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RootCache, MembershipAgreesWithTheElements) {
  std::mt19937_64 rng(26);
  std::vector<Edge> wild;
  wild.reserve(3000);
  for (int i = 0; i < 3000; ++i) {
    wild.push_back(Edge{any_end(rng), any_end(rng)});
  }
  struct Case {
    std::string name;
    std::vector<Edge> elements;
  };
  const std::vector<Case> cases = {
      {"no edges", {}},
      {"small ends: the grid", random_edges(rng, 0, 40, 600)},
      {"a negative end: open addressing", join(random_edges(rng, 0, 40, 600), {{-1, 3}})},
      // 2^12 squared bits is over the budget of 50 elements: the grid is refused.
      {"ends too far apart for a grid", join(random_edges(rng, 0, 40, 50), {{0, 4096}})},
      {"ends of every shape", std::vector<Edge>(wild.begin(), wild.begin() + 800)},
  };
  const std::vector<Edge> probes =
      join(join(random_edges(rng, -2, 45, 3000), wild), {{0, 4096}, {4096, 0}, {-1, 3}, {3, -1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check_root_cache<Edge, EdgeT, EdgeLess>(c.elements, probes);
  }
  SCOPED_TRACE("vertices: binary search");
  std::vector<Vertex> vertices;
  std::vector<Vertex> vertex_probes = {kMin, kMax, -1, 0};
  for (Vertex v = -30; v < 400; v += 3) {
    vertices.push_back(v);
    vertex_probes.push_back(v + 1);
    vertex_probes.push_back(v);
  }
  check_root_cache<Vertex, VertexT, std::less<>>(vertices, vertex_probes);
}

// A membership that indexes one element too many or one too few, as a broken index would:
// the cache's check must see both.
template <int extra>
class Skewed {
 public:
  explicit Skewed(std::span<const Edge> flat) : members_(skew(flat)), inner_(members_) {}
  [[nodiscard]] bool contains(const Edge& x, std::span<const Edge> /*flat*/) const {
    return inner_.contains(x, members_);
  }
  [[nodiscard]] std::size_t count(std::span<const Edge> /*flat*/) const {
    return inner_.count(members_);
  }

 private:
  static std::vector<Edge> skew(std::span<const Edge> flat) {
    std::vector<Edge> out(flat.begin(), flat.end());
    if constexpr (extra > 0) {
      out.push_back(Edge{1000, 1000});
    } else {
      out.erase(out.begin());
    }
    return out;
  }
  std::vector<Edge> members_;
  root_cache::EdgeMembership inner_;
};

TEST(RootCache, CheckFindsMembersTheTreeLacksAndElementsTheIndexLacks) {
  const std::vector<Edge> flat = {{0, 1}, {0, 3}, {1, 2}, {2, 3}, {2, 5}};
  EXPECT_THROW((root_cache::RootCache<Edge, EdgeT, Skewed<1>>(flat).check(flat)), std::logic_error);
  EXPECT_THROW((root_cache::RootCache<Edge, EdgeT, Skewed<-1>>(flat).check(flat)),
               std::logic_error);
}

// The cache is built once the queries to a root have cost 2^height tree steps, and never for a
// tree of fewer than four levels.
TEST(RootCache, AccountBuildsTheCacheOncePaidFor) {
  using Cache = root_cache::For<Vertex, VertexT>::type;
  struct Case {
    std::int32_t height;
    int descents_before_cache;  // -1: not within 200
  };
  const std::vector<Case> cases = {{1, -1}, {3, -1}, {4, 4}, {5, 7}, {8, 32}, {40, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height));
    root_cache::Account<Cache> account;
    int builds = 0;
    auto collect = [&builds] {
      ++builds;
      return std::vector<Vertex>{1, 2, 3};
    };
    int descents = 0;
    for (; descents < 200 && account.charge_descent(c.height, collect) == nullptr; ++descents) {
    }
    EXPECT_EQ(descents, c.descents_before_cache == -1 ? 200 : c.descents_before_cache - 1);
    EXPECT_EQ(builds, c.descents_before_cache == -1 ? 0 : 1);
  }
  // A walk costs half of 2^height: the second builds the cache.
  root_cache::Account<Cache> account;
  EXPECT_EQ(account.charge_walk(6, [] { return std::vector<Vertex>{}; }), nullptr);
  EXPECT_NE(account.charge_walk(6, [] { return std::vector<Vertex>{}; }), nullptr);
  EXPECT_NE(account.cache(), nullptr);
}

}  // namespace

}  // namespace pushrelabel
