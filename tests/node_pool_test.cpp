// The node pool: which block it hands out next, blocks across chunks, the alignment of every
// shape it serves, which allocations Pooled sends to it, and, under AddressSanitizer, that a
// touch of a free block is reported.
//
// Each (Size, Align) pool is one static free list for the whole binary, so every test takes
// shapes no other test uses; what a test checks holds whatever its pools held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "collections/node_pool.hpp"

namespace pushrelabel::node_pool {

namespace {

// Takes n blocks from Pool and fills each whole with a byte of its own, so that blocks that
// overlapped, or ran past their chunk, would show in check_filled (or to the sanitizer).
template <class Pool, std::size_t Size>
std::vector<std::byte*> take_filled(std::size_t n) {
  std::vector<std::byte*> blocks;
  for (std::size_t i = 0; i < n; ++i) {
    auto* b = static_cast<std::byte*>(Pool::allocate());
    std::memset(b, static_cast<int>(i % 251), Size);
    blocks.push_back(b);
  }
  return blocks;
}

template <std::size_t Size>
void check_filled(const std::vector<std::byte*>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto fill = static_cast<std::byte>(i % 251);
    EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + Size, [&](std::byte x) { return x == fill; }))
        << "block " << i;
  }
}

template <class Pool>
void release_all(const std::vector<std::byte*>& blocks) {
  for (std::byte* b : blocks) {
    Pool::release(b);
  }
}

TEST(BlockPool, HandsOutTheLastReleasedBlockFirst) {
  using Pool = BlockPool<16, 16>;
  std::vector<void*> taken(4);
  for (void*& b : taken) {
    b = Pool::allocate();
  }
  for (void* b : taken) {
    Pool::release(b);
  }
  std::vector<void*> again(taken.size());
  for (void*& b : again) {
    b = Pool::allocate();
  }
  EXPECT_EQ(again, std::vector<void*>(taken.rbegin(), taken.rend()));
  for (void* b : again) {
    Pool::release(b);
  }
}

// More blocks than three chunks hold: all distinct and usable at once, and once released, the
// same blocks come back rather than new ones.
TEST(BlockPool, BlocksFromSeveralChunksAreDistinctAndComeBack) {
  constexpr std::size_t kSize = 48;
  using Pool = BlockPool<kSize, 16>;
  constexpr std::size_t kCount = 3 * 256 + 5;
  const std::vector<std::byte*> first = take_filled<Pool, kSize>(kCount);
  check_filled<kSize>(first);
  EXPECT_EQ(std::set<std::byte*>(first.begin(), first.end()).size(), kCount);
  release_all<Pool>(first);

  const std::vector<std::byte*> again = take_filled<Pool, kSize>(kCount);
  check_filled<kSize>(again);
  EXPECT_EQ(std::set<std::byte*>(again.begin(), again.end()),
            std::set<std::byte*>(first.begin(), first.end()));
  release_all<Pool>(again);
}

template <std::size_t S, std::size_t A>
struct Shape {
  static constexpr std::size_t size = S;
  static constexpr std::size_t align = A;
};

struct ShapeName {
  template <class T>
  static std::string GetName(int /*index*/) {
    return "size" + std::to_string(T::size) + "_align" + std::to_string(T::align);
  }
};

template <class T>
class BlockPoolShape : public ::testing::Test {};

// Node-like sizes, each at every alignment a node may ask for, whether the size is a multiple of
// the alignment or not.
using Shapes = ::testing::Types<Shape<8, 8>, Shape<8, 16>, Shape<8, 32>, Shape<8, 64>,      //
                                Shape<24, 8>, Shape<24, 16>, Shape<24, 32>, Shape<24, 64>,  //
                                Shape<40, 8>, Shape<40, 16>, Shape<40, 32>, Shape<40, 64>,  //
                                Shape<64, 8>, Shape<64, 16>, Shape<64, 32>, Shape<64, 64>,  //
                                Shape<72, 8>, Shape<72, 16>, Shape<72, 32>, Shape<72, 64>>;
TYPED_TEST_SUITE(BlockPoolShape, Shapes, ShapeName);

// Over a chunk and a half: every block aligned, no two overlapping, each holding its own bytes.
TYPED_TEST(BlockPoolShape, BlocksAreAlignedAndApart) {
  constexpr std::size_t kSize = TypeParam::size;
  constexpr std::size_t kAlign = TypeParam::align;
  using Pool = BlockPool<kSize, kAlign>;
  const std::vector<std::byte*> blocks = take_filled<Pool, kSize>(384);
  for (std::byte* b : blocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % kAlign, 0U);
  }
  std::vector<std::byte*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    EXPECT_GE(static_cast<std::size_t>(sorted[i] - sorted[i - 1]), kSize);
  }
  check_filled<kSize>(blocks);
  release_all<Pool>(blocks);
}

// A size no other test's pool has, so the pool's next block is known to this test alone.
struct Node : Pooled<Node> {
  std::uint64_t words[13] = {};
};
struct Larger : Node {
  std::uint64_t more[3] = {};
};
using NodePool = BlockPool<sizeof(Node), alignof(Node)>;

TEST(Pooled, ANodeComesFromThePoolAndGoesBack) {
  void* next = NodePool::allocate();
  NodePool::release(next);
  auto* node = new Node;
  EXPECT_EQ(static_cast<void*>(node), next);
  delete node;
  void* again = NodePool::allocate();
  EXPECT_EQ(again, next);
  NodePool::release(again);
}

// A derived class of another size takes a heap block, and giving it back leaves the pool as it
// was (a sanitizer or valgrind run also sees that it is freed as the heap block it is).
TEST(Pooled, AnotherSizeGoesToTheHeap) {
  static_assert(sizeof(Larger) != sizeof(Node));
  void* next = NodePool::allocate();
  NodePool::release(next);
  auto* larger = new Larger;
  EXPECT_NE(static_cast<void*>(larger), next);
  larger->more[2] = 1;
  delete larger;
  void* again = NodePool::allocate();
  EXPECT_EQ(again, next);
  NodePool::release(again);
}

// A read through a free block dies under AddressSanitizer: a released block, its link word as
// well as the rest, and a block of a new chunk the pool has not handed out yet.
TEST(BlockPoolDeathTest, ReadingAFreeBlockIsReported) {
  if (!poisoned) {
    GTEST_SKIP() << "free blocks are poisoned only under AddressSanitizer";
  }
  constexpr std::size_t kSize = 128;
  using Pool = BlockPool<kSize, 8>;
  // The pool's first chunk hands out its blocks in address order, so the block after `kept`
  // has never been handed out.
  auto* released = static_cast<std::byte*>(Pool::allocate());
  auto* kept = static_cast<std::byte*>(Pool::allocate());
  ASSERT_EQ(kept, released + kSize);
  Pool::release(released);

  struct Case {
    const char* what;
    const std::byte* at;
  };
  const Case cases[] = {
      {"a released block's link word", released},
      {"a released block's last byte", released + kSize - 1},
      {"a block never handed out", kept + kSize},
  };
  for (const Case& c : cases) {
    const volatile std::byte* at = c.at;
    EXPECT_DEATH(static_cast<void>(*at), "use-after-poison") << c.what;
  }

  // Handed out again, the released block is whole and usable.
  auto* back = static_cast<std::byte*>(Pool::allocate());
  ASSERT_EQ(back, released);
  std::memset(back, 1, kSize);
  Pool::release(back);
  Pool::release(kept);
}

}  // namespace

}  // namespace pushrelabel::node_pool
