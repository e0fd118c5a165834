// The chained hash table behind every total map.
//
// Storage rules that fix the walk order, and so the printed order:
// - 16 buckets at creation, doubled when the entry count exceeds twice the
//   bucket count;
// - a new key enters at the head of its bucket's chain; rewriting a key
//   overwrites it in place and never moves it;
// - growth takes the old buckets in ascending index, each chain head to
//   tail, and appends every entry at the tail of its new chain;
// - nothing is ever deleted.
// The walk visits buckets in ascending index, each chain head to tail.
//
// Lookups do not need the chains: a side index (side_index.hpp) finds the
// entry of a vertex or edge key directly, and only keys it does not cover
// are searched in their chain. Writes of new keys still go to the head of
// their chain, so the index changes no walk.
//
// With the invariant checks on (invariant_checks.hpp), every growth ends
// with check_invariant().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collections/invariant_checks.hpp"
#include "collections/rc.hpp"
#include "collections/side_index.hpp"

namespace pushrelabel {

template <class KeyH, class Value>
class HashTable : public RcCounted {
 public:
  using Key = typename KeyH::key_type;

  static constexpr std::size_t initial_buckets = 16;
  // Hashes have 30 bits, so buckets beyond 2^30 would stay empty: stopping
  // growth there places and walks every entry as an unbounded table would.
  static constexpr std::size_t max_buckets = std::size_t{1} << 30;

  HashTable() : buckets_(initial_buckets, nullptr) {}
  // Entries link into the arena by address: a table is never copied.
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  ~HashTable() = default;

  // The value stored under k, or d when the table holds no entry for k.
  [[nodiscard]] Value find_or(const Key& k, const Value& d) const {
    if (side_.covers(k)) {
      return side_.value_or(k, d);
    }
    const Entry* e = find_in_chain(buckets_[index(k)], k);
    return e != nullptr ? e->value : d;
  }

  void write(const Key& k, const Value& v) {
    update(k, v, [&v](const Value&) { return v; });
  }

  // Finds k's value (d when absent), calls f once with a copy of it, then
  // writes f's result under k: an existing entry is overwritten in place, a
  // new key enters at the head. f may itself write to this table; the copy
  // keeps what it was handed from changing under it, and since an entry
  // never moves or goes away, only a key that was absent needs a second
  // lookup, and only when f added an entry.
  template <class F>
  void update(const Key& k, const Value& d, F&& f) {
    if (Entry* e = find_entry(k); e != nullptr) {
      Value v = f(Value(e->value));
      overwrite(*e, k, std::move(v));
      return;
    }
    const std::size_t count = entries_.size();
    Value v = f(Value(d));
    if (entries_.size() != count) {
      if (Entry* e = find_entry(k); e != nullptr) {
        overwrite(*e, k, std::move(v));
        return;
      }
    }
    insert_at_head(k, std::move(v));
  }

  // Calls f(key, value) for every entry in walk order.
  template <class F>
  void walk(F&& f) const {
    for (const Entry* head : buckets_) {
      for (const Entry* e = head; e != nullptr; e = e->next) {
        f(static_cast<const Key&>(e->key), static_cast<const Value&>(e->value));
      }
    }
  }

  [[nodiscard]] std::size_t entry_count() const { return entries_.size(); }
  [[nodiscard]] std::size_t bucket_count() const { return buckets_.size(); }
  [[nodiscard]] std::size_t bucket_of(const Key& k) const { return index(k); }

  // Throws std::logic_error when a storage rule is broken: every entry in
  // its key's bucket, each key once, every entry reachable, the size bound.
  void check_invariant() const {
    const std::size_t n = buckets_.size();
    if (n < initial_buckets || (n & (n - 1)) != 0) {
      fail("bucket count is not a power of two of at least 16");
    }
    std::size_t reached = 0;
    for (std::size_t b = 0; b < n; ++b) {
      for (const Entry* e = buckets_[b]; e != nullptr; e = e->next) {
        ++reached;
        if (index(e->key) != b) {
          fail("entry outside its key's bucket");
        }
        for (const Entry* o = e->next; o != nullptr; o = o->next) {
          if (KeyH::equal(o->key, e->key)) {
            fail("key stored twice");
          }
        }
      }
    }
    if (reached != entries_.size()) {
      fail("entry count differs from the entries reachable");
    }
    if (entries_.size() > 2 * n && n < max_buckets) {
      fail("entry count above twice the bucket count");
    }
    side_.check(entries_);
  }

 private:
  struct Entry {
    Key key;
    Value value;
    // Next entry of the same chain; nullptr ends it.
    Entry* next;
  };

  // The entry of k, from the side index where it covers k.
  [[nodiscard]] Entry* find_entry(const Key& k) const {
    if (side_.covers(k)) {
      return side_.at(k);
    }
    return find_in_chain(buckets_[index(k)], k);
  }

  // The first entry of the chain from `head` whose key equals k.
  [[nodiscard]] static Entry* find_in_chain(Entry* head, const Key& k) {
    Entry* e = head;
    while (e != nullptr && !KeyH::equal(e->key, k)) {
      e = e->next;
    }
    return e;
  }

  [[nodiscard]] std::size_t index(const Key& k) const {
    return static_cast<std::size_t>(KeyH::hash(k)) & (buckets_.size() - 1);
  }

  void overwrite(Entry& e, const Key& k, Value v) {
    e.key = k;
    e.value = std::move(v);
    side_.wrote(e);
  }

  void insert_at_head(const Key& k, Value v) {
    Entry*& head = buckets_[index(k)];
    head = &entries_.emplace_back(Entry{k, std::move(v), head});
    side_.add(head, entries_);
    if (entries_.size() > 2 * buckets_.size()) {
      grow();
    }
  }

  void grow() {
    const std::size_t n = buckets_.size() * 2;
    if (n > max_buckets) {
      return;
    }
    std::vector<Entry*> heads(n, nullptr);
    std::vector<Entry*> tails(n, nullptr);
    for (Entry* head : buckets_) {
      for (Entry* e = head; e != nullptr;) {
        Entry* next = e->next;
        const std::size_t b = static_cast<std::size_t>(KeyH::hash(e->key)) & (n - 1);
        e->next = nullptr;
        (tails[b] ? tails[b]->next : heads[b]) = e;
        tails[b] = e;
        e = next;
      }
    }
    buckets_ = std::move(heads);
    if constexpr (invariant_checks_on) {
      // Growth relinked every chain: each entry must now lie in its key's
      // bucket of the new count. The check is linear in the entries and the
      // side index, and growth comes once per doubling of the keys.
      check_invariant();
    }
  }

  [[noreturn]] static void fail(const char* what) {
    throw std::logic_error(std::string("hash table invariant: ") + what);
  }

  // Chain heads; the length is a power of two, at least 16.
  std::vector<Entry*> buckets_;
  // Every entry ever written, in first-write order; a deque keeps addresses
  // stable, so growth relinks entries without copying keys or values.
  std::deque<Entry> entries_;
  // Finds entries by key without the chains; see side_index.hpp.
  typename side_index::For<Key, Entry>::type side_;
};

}  // namespace pushrelabel
