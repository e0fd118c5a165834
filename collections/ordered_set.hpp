// Persistent ordered sets: an AVL tree whose derived sets share nodes.
//
// A set is an immutable value. `add` and `remove` copy only the path to the
// element (logarithmic), and give back the very same tree when nothing
// changes; every older set stays valid and unchanged. Invariants, checked by
// check_invariant(): in-order walk strictly ascending under Cmp, every
// node's height one more than its taller child, sibling heights differing by
// at most one.
//
// When Cmp also offers hash(x), a tree that `mem` asks about often gets a
// flat hash index of its elements, hung on its root: the tree below a root
// never changes, so the index never goes stale. It is built only once the
// queries to that root have cost about as much as building it (2^height /
// height descents), so the index at most doubles the cost of mem and turns
// the descents of a network's edge set, asked once per residual capacity,
// into one probe.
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
#include <utility>
#include <vector>

#include "collections/rc.hpp"

template <class Cmp, class T>
concept HashingOrder = requires(const T& x) {
  { Cmp::hash(x) } -> std::convertible_to<std::size_t>;
};

// Cmp::compare(a, b) gives -1, 0 or 1.
template <class T, class Cmp>
class OrderedSet {
  struct Node;
  using Link = Rc<const Node>;

  static constexpr bool indexed = HashingOrder<Cmp, T>;

  // Open addressing with linear probing over a power-of-two number of slots,
  // at most half full.
  struct MemIndex {
    std::vector<T> slots;
    std::vector<bool> used;
    [[nodiscard]] bool contains(const T& x) const {
      const std::size_t mask = slots.size() - 1;
      for (std::size_t i = Cmp::hash(x) & mask; used[i]; i = (i + 1) & mask) {
        if (Cmp::compare(slots[i], x) == 0) {
          return true;
        }
      }
      return false;
    }
  };
  // The lazily built index of the tree under a root, for hashing orders.
  struct IndexSlot {
    mutable std::unique_ptr<const MemIndex> index;
    mutable std::uint32_t queries = 0;  // mem descents from this root so far
  };
  struct NoIndex {};

  struct Node : RcCounted {
    Node(Link l, const T& v, Link r, std::int32_t h)
        : left(std::move(l)), right(std::move(r)), value(v), height(h) {}
    Link left;   // elements below value
    Link right;  // elements above value
    T value;
    std::int32_t height;  // 1 + the taller child's height
    [[no_unique_address]] std::conditional_t<indexed, IndexSlot, NoIndex> cache;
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
    if constexpr (indexed) {
      if (const MemIndex* index = index_for_mem(); index != nullptr) {
        return index->contains(x);
      }
    }
    for (const Node* n = root_.get(); n != nullptr;) {
      const int c = Cmp::compare(x, n->value);
      if (c == 0) {
        return true;
      }
      n = (c < 0 ? n->left : n->right).get();
    }
    return false;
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
    // An AVL tree of 2^63 elements is less than 92 levels high.
    std::array<const Node*, 96> stack{};
    std::size_t depth = 0;
    const Node* n = root_.get();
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
    std::vector<T> kept;
    for_each([&](const T& x) {
      if (p(x)) {
        kept.push_back(x);
      }
    });
    return OrderedSet(build(kept));
  }

  [[nodiscard]] std::vector<T> to_list() const {
    std::vector<T> out;
    for_each([&out](const T& x) { out.push_back(x); });
    return out;
  }

  [[nodiscard]] std::int64_t size() const {
    std::int64_t count = 0;
    for_each([&count](const T&) { ++count; });
    return count;
  }

  // Whether two sets are the same tree (not merely equal elements).
  [[nodiscard]] bool same_tree(const OrderedSet& o) const { return root_ == o.root_; }

  // Throws std::logic_error when the order or the balance is broken.
  void check_invariant() const { (void)check(root_.get(), nullptr, nullptr); }

 private:
  explicit OrderedSet(Link root) : root_(std::move(root)) {}

  static std::int32_t height(const Link& n) { return n ? n->height : 0; }

  // The root's index, built once the root has been asked often enough.
  [[nodiscard]] const MemIndex* index_for_mem() const {
    const Node* r = root_.get();
    if (r == nullptr || r->height < 4) {
      return nullptr;
    }
    if (!r->cache.index) {
      const auto h = static_cast<std::uint32_t>(std::min(r->height, 31));
      if (++r->cache.queries < (std::uint32_t{1} << h) / h) {
        return nullptr;
      }
      r->cache.index = build_index();
    }
    return r->cache.index.get();
  }

  [[nodiscard]] std::unique_ptr<const MemIndex> build_index() const {
    std::size_t slots = 16;
    while (slots < 2 * static_cast<std::size_t>(size())) {
      slots *= 2;
    }
    auto index = std::make_unique<MemIndex>();
    index->slots.resize(slots);
    index->used.resize(slots);
    for_each([&index, mask = slots - 1](const T& x) {
      std::size_t i = Cmp::hash(x) & mask;
      while (index->used[i]) {
        i = (i + 1) & mask;
      }
      index->used[i] = true;
      index->slots[i] = x;
    });
    return index;
  }

  static Link node(Link l, const T& v, Link r) {
    const std::int32_t h = 1 + std::max(height(l), height(r));
    return Link(new Node(std::move(l), v, std::move(r), h));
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

  static std::int32_t check(const Node* n, const T* lo, const T* hi) {
    if (n == nullptr) {
      return 0;
    }
    if ((lo != nullptr && Cmp::compare(*lo, n->value) >= 0) ||
        (hi != nullptr && Cmp::compare(n->value, *hi) >= 0)) {
      throw std::logic_error("ordered set invariant: elements out of order");
    }
    const std::int32_t hl = check(n->left.get(), lo, &n->value);
    const std::int32_t hr = check(n->right.get(), &n->value, hi);
    if (n->height != 1 + std::max(hl, hr)) {
      throw std::logic_error("ordered set invariant: wrong height");
    }
    if (hl > hr + 1 || hr > hl + 1) {
      throw std::logic_error("ordered set invariant: unbalanced");
    }
    return n->height;
  }

  // The tree; empty for the empty set.
  Link root_;
};
