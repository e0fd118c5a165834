// Persistent ordered sets: an AVL tree whose derived sets share nodes.
//
// A set is an immutable value. `add` and `remove` copy only the path to the
// element (logarithmic), and give back the very same tree when nothing
// changes; every older set stays valid and unchanged. Invariants, checked by
// check_invariant(): in-order walk strictly ascending under Cmp, every
// node's height one more than its taller child, sibling heights differing by
// at most one, and a root's cache (below) agreeing with its tree.
//
// The tree below a root never changes, so a root can keep a cache of what
// its tree holds without it ever going stale: the elements as a flat
// ascending array, which turns every walk (find_ascending, filter, to_list,
// size) into a linear scan, and a membership index for `mem`: a presence
// bitmap when the order offers small non-negative coordinates, otherwise a
// flat hash table when it offers a hash, otherwise a binary search of the
// flat elements. The cache is built only once the queries to that root have
// cost about as much as building it (two walks, or 2^height / height
// descents), so it at most doubles the cost of the queries it serves. The
// network's vertex set, walked at every step, and its edge set, asked once
// per residual capacity, get theirs early; the sets the engine derives step
// by step never do.
//
// Tree nodes come from a free-list pool (node_pool.hpp), except under
// AddressSanitizer.
//
// With the invariant checks on (invariant_checks.hpp), every node is checked
// as it is built: `add`, `remove` and `filter` build their new nodes bottom
// up over subtrees that were checked when they were built, so this checks
// what each update rebuilt, at O(height) a node, not the whole tree.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collections/invariant_checks.hpp"
#include "collections/node_pool.hpp"
#include "collections/presence_grid.hpp"
#include "collections/rc.hpp"

namespace pushrelabel {

template <class Cmp, class T>
concept HashingOrder = requires(const T& x) {
  { Cmp::hash(x) } -> std::convertible_to<std::size_t>;
};

// An order whose elements have two integer coordinates, for the bitmap.
template <class Cmp, class T>
concept PlanarOrder = requires(const T& x) {
  { Cmp::coordinates(x) } -> std::same_as<std::pair<std::int64_t, std::int64_t>>;
};

// Cmp::compare(a, b) gives -1, 0 or 1.
template <class T, class Cmp>
class OrderedSet {
  struct Node;
  using Link = Rc<const Node>;

  static constexpr bool planar = PlanarOrder<Cmp, T>;
  static constexpr bool hashing = HashingOrder<Cmp, T>;

  // What a root keeps about the tree below it, once built: its elements as
  // a flat ascending array, and their membership without a descent.
  class RootCache {
   public:
    explicit RootCache(std::vector<T> elements) : flat_(std::move(elements)) {
      if constexpr (planar) {
        if (build_grid()) {
          return;
        }
      }
      if constexpr (hashing) {
        build_hash();
      }
    }

    // Every element, ascending.
    [[nodiscard]] const std::vector<T>& flat() const { return flat_; }

    [[nodiscard]] bool contains(const T& x) const {
      if constexpr (planar) {
        const auto [a, b] = Cmp::coordinates(x);
        if (grid_.covers(a, b)) {
          return grid_.test(a, b);
        }
        if (grid_.in_use()) {
          return false;  // every element lies inside the grid
        }
      }
      if constexpr (hashing) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Cmp::hash(x) & mask; used_[i]; i = (i + 1) & mask) {
          if (Cmp::compare(slots_[i], x) == 0) {
            return true;
          }
        }
        return false;
      } else {
        return std::ranges::binary_search(
            flat_, x, [](const T& l, const T& r) { return Cmp::compare(l, r) < 0; });
      }
    }

   private:
    // The grid, when every coordinate is non-negative and the grid fits its
    // budget for these elements.
    bool build_grid() {
      std::uint64_t top = 0;
      for (const T& x : flat_) {
        const auto [a, b] = Cmp::coordinates(x);
        if (a < 0 || b < 0) {
          return false;
        }
        top = std::max({top, static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b)});
      }
      std::optional<PresenceGrid> grid = PresenceGrid::covering(top, flat_.size());
      if (!grid) {
        return false;
      }
      for (const T& x : flat_) {
        const auto [a, b] = Cmp::coordinates(x);
        grid->set(a, b);
      }
      grid_ = std::move(*grid);
      return true;
    }

    void build_hash() {
      std::size_t n = 16;
      while (n < 2 * flat_.size()) {
        n *= 2;
      }
      slots_.resize(n);
      used_.resize(n);
      for (const T& x : flat_) {
        std::size_t i = Cmp::hash(x) & (n - 1);
        while (used_[i]) {
          i = (i + 1) & (n - 1);
        }
        used_[i] = true;
        slots_[i] = x;
      }
    }

    std::vector<T> flat_;
    // For a planar order whose elements all fit one: bit (a, b) is set
    // exactly for the elements with coordinates (a, b). Covers nothing
    // otherwise.
    PresenceGrid grid_;
    // Without the grid, for a hashing order: open addressing with linear
    // probing, at most half full; used_[i] tells whether slots_[i] holds an
    // element. Without either, membership is a binary search of flat_.
    std::vector<T> slots_;
    std::vector<bool> used_;
  };

  struct Node : RcCounted, node_pool::Pooled<Node> {
    Node(Link l, const T& v, Link r, std::int32_t h)
        : left(std::move(l)), right(std::move(r)), value(v), height(h) {}
    Link left;   // elements below value
    Link right;  // elements above value
    T value;
    std::int32_t height;  // 1 + the taller child's height
    // What the queries to this node as a root have cost so far, in tree
    // steps, saturating; the cache is built once it reaches 2^height.
    mutable std::uint32_t queried = 0;
    // The root's cache; null until built.
    mutable std::unique_ptr<const RootCache> cache;
  };

  // The elements a filter keeps, in order; on the stack while there are
  // few of them.
  class Kept {
   public:
    void push(const T& x) {
      if (count_ < inline_capacity) {
        few_[count_] = x;
      } else {
        if (count_ == inline_capacity) {
          many_.assign(few_.begin(), few_.end());
        }
        many_.push_back(x);
      }
      ++count_;
    }
    [[nodiscard]] std::span<const T> elements() const {
      return count_ <= inline_capacity ? std::span<const T>(few_.data(), count_)
                                       : std::span<const T>(many_);
    }

   private:
    static constexpr std::size_t inline_capacity = 64;
    // The first elements, while count_ <= inline_capacity; uninitialised
    // past count_.
    std::array<T, inline_capacity> few_;
    std::size_t count_ = 0;
    // Every element, once there are more than inline_capacity.
    std::vector<T> many_;
  };

 public:
  using value_type = T;

  OrderedSet() = default;

  [[nodiscard]] static OrderedSet of_list(std::span<const T> list) {
    OrderedSet s;
    for (const T& x : list) {
      s = s.add(x);
    }
    return s;
  }

  [[nodiscard]] bool is_empty() const { return !root_; }

  [[nodiscard]] OrderedSet add(const T& x) const { return OrderedSet(insert(root_, x)); }
  [[nodiscard]] OrderedSet remove(const T& x) const { return OrderedSet(erase(root_, x)); }

  [[nodiscard]] bool mem(const T& x) const {
    if (const Node* r = root_.get(); r != nullptr && r->cache) {
      return r->cache->contains(x);
    }
    return mem_uncached(x);
  }

  [[nodiscard]] std::optional<T> min() const {
    const Node* n = root_.get();
    if (n == nullptr) {
      return std::nullopt;
    }
    while (n->left) {
      n = n->left.get();
    }
    return n->value;
  }

  // Calls f on every element in ascending order until f returns true; gives
  // the element it stopped at.
  template <class F>
  [[nodiscard]] std::optional<T> find_ascending(F&& f) const {
    if (const std::vector<T>* flat = flat_for_walk(); flat != nullptr) {
      for (const T& x : *flat) {
        if (f(x)) {
          return x;
        }
      }
      return std::nullopt;
    }
    return find_in_tree(root_.get(), f);
  }

  // Calls f on every element in ascending order.
  template <class F>
  void for_each(F&& f) const {
    (void)find_ascending([&f](const T& x) {
      f(x);
      return false;
    });
  }

  // The search for the first element of a monotone predicate: one call of p
  // per level, going left from an element where p holds, right otherwise.
  template <class P>
  [[nodiscard]] std::optional<T> search_first(P&& p) const {
    std::optional<T> candidate;
    for (const Node* n = root_.get(); n != nullptr;) {
      if (p(static_cast<const T&>(n->value))) {
        candidate = n->value;
        n = n->left.get();
      } else {
        n = n->right.get();
      }
    }
    return candidate;
  }

  // The elements for which p holds; p is called once per element, ascending.
  template <class P>
  [[nodiscard]] OrderedSet filter(P&& p) const {
    Kept kept;
    for_each([&](const T& x) {
      if (p(x)) {
        kept.push(x);
      }
    });
    return OrderedSet(build(kept.elements()));
  }

  [[nodiscard]] std::vector<T> to_list() const {
    if (const std::vector<T>* flat = flat_for_walk(); flat != nullptr) {
      return *flat;
    }
    std::vector<T> out;
    out.reserve(count_tree(root_.get()));
    (void)find_in_tree(root_.get(), [&out](const T& x) {
      out.push_back(x);
      return false;
    });
    return out;
  }

  [[nodiscard]] std::int64_t size() const {
    if (const std::vector<T>* flat = flat_for_walk(); flat != nullptr) {
      return static_cast<std::int64_t>(flat->size());
    }
    return static_cast<std::int64_t>(count_tree(root_.get()));
  }

  // Whether the root has built its cache (tests observe the policy with it).
  [[nodiscard]] bool has_root_cache() const { return root_ && root_->cache; }

  // Whether two sets are the same tree (not merely equal elements).
  [[nodiscard]] bool same_tree(const OrderedSet& o) const { return root_ == o.root_; }

  // Throws std::logic_error when the order, the balance or the root's cache
  // is broken.
  void check_invariant() const {
    check(root_.get(), nullptr, nullptr);
    const Node* r = root_.get();
    if (r == nullptr || !r->cache) {
      return;
    }
    std::vector<T> walked;
    (void)find_in_tree(r, [&walked](const T& x) {
      walked.push_back(x);
      return false;
    });
    const std::vector<T>& flat = r->cache->flat();
    if (!std::ranges::equal(walked, flat,
                            [](const T& a, const T& b) { return Cmp::compare(a, b) == 0; })) {
      fail("flat elements differ from the tree");
    }
    for (const T& x : walked) {
      if (!r->cache->contains(x)) {
        fail("an element missing from the index");
      }
    }
  }

 private:
  explicit OrderedSet(Link root) : root_(std::move(root)) {}

  static std::int32_t height(const Link& n) { return n ? n->height : 0; }

  // mem before the root's cache exists: counts the query, then descends.
  [[gnu::noinline]] [[nodiscard]] bool mem_uncached(T x) const {
    const Node* r = root_.get();
    if (const RootCache* cache = cache_for(r, r != nullptr ? r->height : 0); cache != nullptr) {
      return cache->contains(x);
    }
    for (const Node* n = r; n != nullptr;) {
      const int c = Cmp::compare(x, n->value);
      if (c == 0) {
        return true;
      }
      n = (c < 0 ? n->left : n->right).get();
    }
    return false;
  }

  // In-order walk of the tree under n until f returns true.
  template <class F>
  [[nodiscard]] static std::optional<T> find_in_tree(const Node* n, F&& f) {
    // An AVL tree of 2^63 elements is less than 92 levels high. Left
    // uninitialised: a slot is read only after it is written.
    std::array<const Node*, 96> stack;
    std::size_t depth = 0;
    while (n != nullptr || depth > 0) {
      for (; n != nullptr; n = n->left.get()) {
        stack[depth++] = n;
      }
      n = stack[--depth];
      if (f(static_cast<const T&>(n->value))) {
        return n->value;
      }
      n = n->right.get();
    }
    return std::nullopt;
  }

  [[nodiscard]] static std::size_t count_tree(const Node* n) {
    std::size_t count = 0;
    (void)find_in_tree(n, [&count](const T&) {
      ++count;
      return false;
    });
    return count;
  }

  // The root's cache, counting a query that costs `cost` tree steps and
  // building the cache once the queries have cost 2^height; null before.
  // Small trees are never cached.
  [[nodiscard]] static const RootCache* cache_for(const Node* r, std::int32_t cost) {
    if (r == nullptr) {
      return nullptr;
    }
    if (r->cache) {
      return r->cache.get();
    }
    if (r->height < 4) {
      return nullptr;
    }
    const std::uint64_t full = std::uint64_t{1} << std::min(r->height, 31);
    const std::uint64_t spent = std::min<std::uint64_t>(
        full, std::uint64_t{r->queried} + static_cast<std::uint64_t>(std::max(cost, 1)));
    r->queried = static_cast<std::uint32_t>(spent);
    if (spent < full) {
      return nullptr;
    }
    std::vector<T> elements;
    elements.reserve(count_tree(r));
    (void)find_in_tree(r, [&elements](const T& x) {
      elements.push_back(x);
      return false;
    });
    r->cache = std::make_unique<const RootCache>(std::move(elements));
    return r->cache.get();
  }

  // The flat elements for a walk of the whole set, or null when the walk
  // must go through the tree. A walk costs about half of 2^height.
  [[nodiscard]] const std::vector<T>* flat_for_walk() const {
    const Node* r = root_.get();
    if (r != nullptr && r->cache) {
      return &r->cache->flat();
    }
    const std::int32_t cost =
        r == nullptr ? 0
                     : static_cast<std::int32_t>(std::int64_t{1} << (std::min(r->height, 31) - 1));
    const RootCache* cache = cache_for(r, cost);
    return cache != nullptr ? &cache->flat() : nullptr;
  }

  static Link node(Link l, const T& v, Link r) {
    const std::int32_t h = 1 + std::max(height(l), height(r));
    Link n(new Node(std::move(l), v, std::move(r), h));
    if constexpr (invariant_checks_on) {
      check_built(*n);
    }
    return n;
  }

  // Rebuilds a node whose subtrees' heights differ by at most two.
  static Link balance(Link l, const T& v, Link r) {
    const std::int32_t hl = height(l);
    const std::int32_t hr = height(r);
    if (hl > hr + 1) {
      if (height(l->left) >= height(l->right)) {
        return node(l->left, l->value, node(l->right, v, std::move(r)));
      }
      const Node& lr = *l->right;
      return node(node(l->left, l->value, lr.left), lr.value, node(lr.right, v, std::move(r)));
    }
    if (hr > hl + 1) {
      if (height(r->right) >= height(r->left)) {
        return node(node(std::move(l), v, r->left), r->value, r->right);
      }
      const Node& rl = *r->left;
      return node(node(std::move(l), v, rl.left), rl.value, node(rl.right, r->value, r->right));
    }
    return node(std::move(l), v, std::move(r));
  }

  static Link insert(const Link& t, const T& x) {
    if (!t) {
      return node(Link(), x, Link());
    }
    const int c = Cmp::compare(x, t->value);
    if (c == 0) {
      return t;
    }
    if (c < 0) {
      Link l = insert(t->left, x);
      return l == t->left ? t : balance(std::move(l), t->value, t->right);
    }
    Link r = insert(t->right, x);
    return r == t->right ? t : balance(t->left, t->value, std::move(r));
  }

  static Link erase(const Link& t, const T& x) {
    if (!t) {
      return t;
    }
    const int c = Cmp::compare(x, t->value);
    if (c < 0) {
      Link l = erase(t->left, x);
      return l == t->left ? t : balance(std::move(l), t->value, t->right);
    }
    if (c > 0) {
      Link r = erase(t->right, x);
      return r == t->right ? t : balance(t->left, t->value, std::move(r));
    }
    if (!t->left) {
      return t->right;
    }
    if (!t->right) {
      return t->left;
    }
    const Node* m = t->right.get();
    while (m->left) {
      m = m->left.get();
    }
    return balance(t->left, m->value, erase_min(t->right));
  }

  static Link erase_min(const Link& t) {
    if (!t->left) {
      return t->right;
    }
    return balance(erase_min(t->left), t->value, t->right);
  }

  // A perfectly balanced tree of sorted, distinct elements.
  static Link build(std::span<const T> sorted) {
    if (sorted.empty()) {
      return Link();
    }
    const std::size_t mid = sorted.size() / 2;
    return node(build(sorted.first(mid)), sorted[mid], build(sorted.subspan(mid + 1)));
  }

  // The whole tree under n, its elements strictly between lo and hi (where
  // given).
  static void check(const Node* n, const T* lo, const T* hi) {
    if (n == nullptr) {
      return;
    }
    if ((lo != nullptr && Cmp::compare(*lo, n->value) >= 0) ||
        (hi != nullptr && Cmp::compare(n->value, *hi) >= 0)) {
      fail("elements out of order");
    }
    check(n->left.get(), lo, &n->value);
    check(n->right.get(), &n->value, hi);
    check_heights(*n);
  }

  // n's height and balance, given its children's heights are right.
  static void check_heights(const Node& n) {
    const std::int32_t hl = height(n.left);
    const std::int32_t hr = height(n.right);
    if (n.height != 1 + std::max(hl, hr)) {
      fail("wrong height");
    }
    if (hl > hr + 1 || hr > hl + 1) {
      fail("unbalanced");
    }
  }

  // A node just built over two subtrees that keep the invariants: its
  // heights, and its value above the greatest element of the left subtree
  // and below the least of the right.
  static void check_built(const Node& n) {
    check_heights(n);
    if (const Node* l = n.left.get(); l != nullptr) {
      while (l->right) {
        l = l->right.get();
      }
      if (Cmp::compare(l->value, n.value) >= 0) {
        fail("elements out of order");
      }
    }
    if (const Node* r = n.right.get(); r != nullptr) {
      while (r->left) {
        r = r->left.get();
      }
      if (Cmp::compare(n.value, r->value) >= 0) {
        fail("elements out of order");
      }
    }
  }

  [[noreturn]] static void fail(const char* what) {
    throw std::logic_error(std::string("ordered set invariant: ") + what);
  }

  // The tree; empty for the empty set.
  Link root_;
};

}  // namespace pushrelabel
