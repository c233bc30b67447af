// The whole mutable state of a running stage (the game's globals that stage play reads or writes, and the engine's
// random generator) saved into a compact snapshot and put back, so that a search can try a move and return.
#pragma once

#include <cstdint>
#include <vector>

namespace passability {

// A saved state: the bytes that differ from the base state, as runs of changed words.
struct Snapshot {
  std::vector<std::uint64_t> words;
};

// Not for concurrent use: a save or restore works in a buffer the object keeps (and restores the process's globals).
class GameState {
 public:
  // Takes the current state as the base that later snapshots are stored against.
  void SetBase();
  Snapshot Save() const;
  void Restore(const Snapshot& snapshot) const;

 private:
  std::vector<std::uint64_t> base_;
  // The full state laid out as the base is, kept between calls: a search saves and restores hundreds of thousands of
  // times, and a fresh buffer of the state's size each time made the allocator the largest cost.
  mutable std::vector<std::uint64_t> scratch_;
};

}  // namespace passability
