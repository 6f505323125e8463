// The slots of the merge's children by parent: runs of a list sorted by
// parent, and the slots given later beside them, answer as a map of each
// parent to its slots in the order filed would, for lists sorted, with
// empty slots, with parents out of order, and through slots added and
// taken out again.
#include "pdf/forms/children_by_parent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using Model = std::map<int, std::vector<uint32_t>>;

std::vector<uint32_t> Slots(const ChildrenByParent& index, int parent) {
  std::vector<uint32_t> slots;
  index.ForEach(parent, [&](uint32_t slot) { slots.push_back(slot); });
  return slots;
}

TEST(ChildrenByParent, AnswersAsAMapOfSlotsInTheOrderFiled) {
  struct Case {
    const char* what;
    std::vector<std::optional<int>> parents;  // by slot; none for an empty slot
  };
  std::vector<std::optional<int>> sorted;
  std::vector<std::optional<int>> holes;
  std::vector<std::optional<int>> unsorted;
  std::mt19937 random(11);
  for (int parent = 0; parent < 400; ++parent)
    for (uint32_t n = random() % 6; n > 0; --n) sorted.push_back(parent * 3 - 100);
  holes = sorted;
  for (size_t i = 0; i < holes.size(); i += 7) holes[i].reset();
  for (int i = 0; i < 300; ++i) holes.push_back(std::nullopt);
  unsorted = sorted;
  // A parent met again after others, one below the last, zero twice.
  unsorted.push_back(-100);
  unsorted.push_back(5);
  unsorted.insert(unsorted.begin() + 40, 0);
  const Case cases[] = {
      {"an empty list", {}},
      {"a list sorted by parent", sorted},
      {"empty slots among them and at the end", holes},
      {"parents met out of order", unsorted},
  };
  for (const Case& c : cases) {
    ChildrenByParent index;
    Model model;
    index.Index(c.parents.size(), [&](size_t slot, int& parent) {
      if (!c.parents[slot]) return false;
      parent = *c.parents[slot];
      return true;
    });
    for (size_t slot = 0; slot < c.parents.size(); ++slot)
      if (c.parents[slot]) model[*c.parents[slot]].push_back(static_cast<uint32_t>(slot));
    auto check = [&](const char* when) {
      for (int parent = -110; parent < 1210; ++parent) {
        auto it = model.find(parent);
        const std::vector<uint32_t> expected =
            it == model.end() ? std::vector<uint32_t>() : it->second;
        ASSERT_EQ(Slots(index, parent), expected) << c.what << ", " << when << ": " << parent;
      }
    };
    check("indexed");
    // Slots given later, some to parents with runs, some to new ones; runs
    // taken out, moved to others, and filled again.
    uint32_t next = static_cast<uint32_t>(c.parents.size());
    for (int step = 0; step < 3000; ++step) {
      const int parent = static_cast<int>(random() % 1300) - 100;
      if (random() % 4 == 0) {
        std::vector<uint32_t> taken;
        auto it = model.find(parent);
        ASSERT_EQ(index.Take(parent, taken), it != model.end()) << c.what << " " << parent;
        ASSERT_EQ(taken, it == model.end() ? std::vector<uint32_t>() : it->second) << c.what;
        if (it != model.end()) model.erase(it);
        const int to = parent + 1;
        for (uint32_t slot : taken) {
          index.Add(to, slot);
          model[to].push_back(slot);
        }
      } else {
        index.Add(parent, next);
        model[parent].push_back(next++);
      }
    }
    check("after adds and takes");
    index.Clear();
    for (int parent = -110; parent < 1210; ++parent)
      ASSERT_TRUE(Slots(index, parent).empty()) << c.what;
  }
}

}  // namespace
