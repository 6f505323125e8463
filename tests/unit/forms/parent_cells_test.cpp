#include "pdf/forms/parent_cells.h"

#include <gtest/gtest.h>

namespace {

TEST(ParentCells, ChildrenFollowTheirParentThroughMovesAndJoins) {
  ParentCells cells;
  const size_t a = cells.CellFor(10);
  const size_t b = cells.CellFor(20);
  const size_t c = cells.CellFor(30);
  EXPECT_EQ(cells.CellFor(10), a);  // one cell a number
  EXPECT_EQ(cells.NumberOf(a), 10);

  // A field that takes a number nobody has yet: its cell moves.
  cells.Join(10, 11);
  EXPECT_EQ(cells.NumberOf(a), 11);
  EXPECT_EQ(cells.CellFor(11), a);
  // The old number is free again: a new child of it gets a cell of its own.
  const size_t again = cells.CellFor(10);
  EXPECT_NE(again, a);
  EXPECT_EQ(cells.NumberOf(again), 10);

  // Into a number that has children already: both groups follow it.
  cells.Join(11, 20);
  EXPECT_EQ(cells.NumberOf(a), 20);
  EXPECT_EQ(cells.NumberOf(b), 20);
  // And on along a chain of joins.
  cells.Join(20, 30);
  EXPECT_EQ(cells.NumberOf(a), 30);
  EXPECT_EQ(cells.NumberOf(b), 30);
  EXPECT_EQ(cells.NumberOf(c), 30);
  // A new child of a number that was joined away does not join the group.
  const size_t fresh = cells.CellFor(20);
  EXPECT_EQ(cells.NumberOf(fresh), 20);
  EXPECT_EQ(cells.NumberOf(a), 30);
}

TEST(ParentCells, JoinsOntoItselfFromNothingAndBackAgain) {
  ParentCells cells;
  const size_t a = cells.CellFor(5);
  cells.Join(5, 5);  // onto itself
  EXPECT_EQ(cells.NumberOf(a), 5);
  cells.Join(7, 5);  // a number without children
  EXPECT_EQ(cells.NumberOf(a), 5);
  const size_t b = cells.CellFor(6);
  cells.Join(6, 5);
  cells.Join(5, 6);  // back again: the joined cells stay one
  EXPECT_EQ(cells.NumberOf(a), 6);
  EXPECT_EQ(cells.NumberOf(b), 6);
  cells.Clear();
  EXPECT_EQ(cells.CellFor(9), 0u);
}

}  // namespace
