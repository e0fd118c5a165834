// Persistent ordered sets: an AVL tree whose derived sets share nodes.
//
// A set is an immutable value. `add` and `remove` copy only the path to the
// element (logarithmic), and give back the very same tree when nothing
// changes; every older set stays valid and unchanged. Invariants, checked by
// check_invariant(): in-order walk strictly ascending under Cmp, every
// node's height one more than its taller child, sibling heights differing by
// at most one, and a root's cache holding exactly the elements of its tree.
//
// Since the tree below a root never changes, a root that is queried often
// keeps a cache of its elements and their membership (root_cache.hpp); the
// walks and `mem` answer from it once it is there.
//
// Tree nodes come from a free-list pool (node_pool.hpp).
//
// With the invariant checks on (invariant_checks.hpp), every node is checked
// as it is built: `add`, `remove` and `filter` build their new nodes bottom
// up over subtrees that were checked when they were built, so this checks
// what each update rebuilt, at O(height) a node, not the whole tree.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collections/inline_vector.hpp"
#include "collections/invariant_checks.hpp"
#include "collections/node_pool.hpp"
#include "collections/rc.hpp"
#include "collections/root_cache.hpp"

namespace pushrelabel {

// Cmp::compare(a, b) gives -1, 0 or 1.
template <class T, class Cmp>
class OrderedSet {
  struct Node;
  using Link = Rc<const Node>;
  using Cache = typename root_cache::For<T, Cmp>::type;

  struct Node : RcCounted, node_pool::Pooled<Node> {
    Node(Link l, const T& v, Link r, std::int32_t h)
        : left(std::move(l)), right(std::move(r)), value(v), height(h) {}
    Link left;   // elements below value
    Link right;  // elements above value
    T value;
    std::int32_t height;  // 1 + the taller child's height
    // What the queries to this node as a root have cost, and the cache they
    // paid for; the tree below never changes, so the cache never goes stale.
    mutable root_cache::Account<Cache> account;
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
    if (const Cache* c = cache(); c != nullptr) {
      return c->contains(x);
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
    // Mostly a few elements, kept off the heap.
    InlineVector<T, 64> kept;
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
    return collect(root_.get());
  }

  [[nodiscard]] std::int64_t size() const {
    if (const std::vector<T>* flat = flat_for_walk(); flat != nullptr) {
      return static_cast<std::int64_t>(flat->size());
    }
    return static_cast<std::int64_t>(count_tree(root_.get()));
  }

  // Whether the root has built its cache (tests observe the policy with it).
  [[nodiscard]] bool has_root_cache() const { return cache() != nullptr; }

  // Whether two sets are the same tree (not merely equal elements).
  [[nodiscard]] bool same_tree(const OrderedSet& o) const { return root_ == o.root_; }

  // Throws std::logic_error when the order, the balance or the root's cache
  // is broken.
  void check_invariant() const {
    check(root_.get(), nullptr, nullptr);
    if (const Cache* c = cache(); c != nullptr) {
      c->check(collect(root_.get()));
    }
  }

 private:
  explicit OrderedSet(Link root) : root_(std::move(root)) {}

  static std::int32_t height(const Link& n) { return n ? n->height : 0; }

  // The root's cache, or null when it has none (yet).
  [[nodiscard]] const Cache* cache() const { return root_ ? root_->account.cache() : nullptr; }

  // mem before the root's cache exists: charges the descent, then descends.
  [[gnu::noinline]] [[nodiscard]] bool mem_uncached(T x) const {
    const Node* r = root_.get();
    if (r == nullptr) {
      return false;
    }
    if (const Cache* c = r->account.charge_descent(r->height, [r] { return collect(r); });
        c != nullptr) {
      return c->contains(x);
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

  // The tree's elements under n, ascending.
  [[nodiscard]] static std::vector<T> collect(const Node* n) {
    std::vector<T> out;
    out.reserve(count_tree(n));
    (void)find_in_tree(n, [&out](const T& x) {
      out.push_back(x);
      return false;
    });
    return out;
  }

  // The flat elements for a walk of the whole set, or null when the walk
  // must go through the tree; charges the walk to the root.
  [[nodiscard]] const std::vector<T>* flat_for_walk() const {
    const Node* r = root_.get();
    if (r == nullptr) {
      return nullptr;
    }
    const Cache* c = r->account.charge_walk(r->height, [r] { return collect(r); });
    return c != nullptr ? &c->flat() : nullptr;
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
