// The handles given to the host, and the value cells that future and dump
// handles share with their process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "libplim/src/model.hpp"

namespace plim {

// The basis states of a dump's payload, whichever its variant.
inline const BasisStates& basis_states(const DumpData& data) noexcept {
  return std::visit([](const auto& payload) -> const BasisStates& { return payload.basis_states; }, data);
}

// A dump's value, with what a read of one basis state needs kept at the
// front of the cell: a host reads a dump one state per call, over millions
// of states, so such a call is one bounds check and a few loads from one
// cache line. Read like an optional DumpData; written only by store().
class DumpCell {
 public:
  bool has_value() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }
  const DumpData& value() const { return value_.value(); }
  const DumpData& operator*() const noexcept { return *value_; }
  const DumpData* operator->() const noexcept { return &*value_; }

  // Replaces the value; the previous payload is destroyed.
  void store(DumpData value) noexcept {
    value_ = std::move(value);
    const BasisStates& states = basis_states(*value_);
    // A list without words still lends an address, from which nothing is read.
    static constexpr uint64_t kNoWords = 0;
    words_ = states.words().empty() ? &kNoWords : states.words().data();
    width_ = states.width();
    uniform_states_ = states.uniform() ? states.size() : 0;
  }

  // Basis state `index` when every state of the value has the same number
  // of words: its first word and that number, and true. False, with nothing
  // written, for an empty cell, an index past the states, or states of
  // differing widths.
  bool uniform_state(std::size_t index, const uint64_t** state, std::size_t* size) const noexcept {
    if (index >= uniform_states_) [[unlikely]] return false;
    *state = words_ + index * width_;
    *size = width_;
    return true;
  }

  friend bool operator==(const DumpCell& cell, const DumpData& data) { return cell.value_ == data; }

 private:
  std::size_t uniform_states_ = 0;  // 0 unless every state has width_ words
  std::size_t width_ = 0;
  const uint64_t* words_ = nullptr;
  std::optional<DumpData> value_;
};

namespace cell_detail {
template <class T>
struct Cell {
  using type = std::optional<T>;
};
template <>
struct Cell<DumpData> {
  using type = DumpCell;
};
}  // namespace cell_detail

// A value shared by a process and one handle; it lives as long as the
// longer-lived of the two. Used from one thread at a time.
template <class T>
using ValueCell = std::shared_ptr<typename cell_detail::Cell<T>::type>;

template <class T>
ValueCell<T> make_empty_cell() {
  return std::make_shared<typename cell_detail::Cell<T>::type>();
}

}  // namespace plim

// The handle types carry the names the C declarations give them. Qubit and
// Future both begin with index, then pid: one reader serves both.
struct Qubit {
  uint64_t index = 0;
  uint64_t pid = 0;
  bool allocated = true;
  bool measured = false;
};

struct Future {
  uint64_t index = 0;
  uint64_t pid = 0;
  plim::ValueCell<int64_t> value;
};

struct Label {
  uint64_t index = 0;
  uint64_t pid = 0;
};

struct Dump {
  plim::ValueCell<plim::DumpData> value;
};
