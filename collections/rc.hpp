// A shared handle with a plain (non-atomic) reference count.
//
// The program is single-threaded, so handing a handle along costs an
// increment at most, and a move costs nothing. The count lives in the object
// (it derives from RcCounted), so one allocation holds both. Invariant: the
// object is alive exactly while at least one Rc points to it.
#pragma once

#include <cstdint>
#include <utility>

namespace pushrelabel {

class RcCounted {
 public:
  RcCounted() = default;
  // Counted objects live behind their handles and are never copied.
  RcCounted(const RcCounted&) = delete;
  RcCounted& operator=(const RcCounted&) = delete;

 protected:
  ~RcCounted() = default;

 private:
  template <class T>
  friend class Rc;
  // Number of Rc handles that point to this object.
  mutable std::uint32_t rc_refs_ = 0;
};

template <class T>
class Rc {
 public:
  constexpr Rc() noexcept = default;
  // Takes ownership of a freshly allocated object.
  explicit Rc(T* p) noexcept : p_(p) { retain(); }
  Rc(const Rc& o) noexcept : p_(o.p_) { retain(); }
  Rc(Rc&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Rc& operator=(const Rc& o) noexcept {
    if (this != &o) {
      Rc(o).swap(*this);
    }
    return *this;
  }
  Rc& operator=(Rc&& o) noexcept {
    Rc(std::move(o)).swap(*this);
    return *this;
  }
  ~Rc() { release(); }

  void swap(Rc& o) noexcept { std::swap(p_, o.p_); }

  [[nodiscard]] T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const Rc& a, const Rc& b) noexcept { return a.p_ == b.p_; }

  // Number of handles sharing the object (0 for an empty handle).
  [[nodiscard]] std::uint32_t use_count() const noexcept { return p_ ? p_->rc_refs_ : 0; }

 private:
  void retain() const noexcept {
    if (p_) {
      ++p_->rc_refs_;
    }
  }
  void release() noexcept {
    if (p_ && --p_->rc_refs_ == 0) {
      delete p_;
    }
  }

  T* p_ = nullptr;
};

template <class T, class... Args>
[[nodiscard]] Rc<T> make_rc(Args&&... args) {
  return Rc<T>(new T(std::forward<Args>(args)...));
}

}  // namespace pushrelabel
