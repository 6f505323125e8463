// Allocation of the output's object numbers and translation of source object
// numbers into them. A row is one translation space (one input document, or
// one independent copy of part of it); row 0 always exists. Output numbers
// are handed out tagged (n + kTagged) so that callers can tell them from
// source numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "base/zr_array.h"

class ObjectNumberMap {
 public:
  static constexpr int kTagged = 10000000;
  static constexpr int kRowSlots = 100;

  // Next number 1 and row 0 of kRowSlots empty slots.
  ObjectNumberMap();

  // Tagged output number of source object `number` in `row`, allocated on
  // first use. 0 stays 0; tagged numbers pass unchanged. A negative number,
  // or a row that does not exist or was freed, passes unchanged too: there is
  // no translation for it.
  int RefNum(int number, int row);
  // A fresh tagged number not tied to any source: the most recently released
  // one, else the next never-used one.
  int NewObjectNumber();
  // From now on fresh numbers come from three kinds of blocks of at most
  // `size` numbers each, taken from the counter in turn as they run out: one
  // for NewObjectNumber, one for NewFileObjectNumber, one for NewItemNumber. A compact output keeps the
  // objects inside object streams apart from those in the file that way, so
  // that its cross-reference rows come in runs of one type; numbers a block
  // leaves unused are free. 0 turns it off (the default).
  void UseBlocks(int size);
  // A fresh tagged number from the file objects' block; NewObjectNumber
  // without blocks.
  int NewFileObjectNumber();
  // A fresh tagged number from a block of the program's own bookmarks;
  // NewObjectNumber without blocks. Numbered in a run of their own, the
  // bookmarks' /Prev and /Next, and their rows of the cross-reference
  // stream, follow one another.
  int NewItemNumber();
  // The plain number NewFileObjectNumber would give next; 0 without blocks.
  int PeekFileObjectNumber() const;
  // Hands a number back for reuse (last in, first out). Plain output numbers
  // are accepted and stored tagged; 0 is ignored.
  void ReleaseObjectNumber(int taggedNumber);

  // The lowest freed row, or a new one, with kRowSlots empty slots.
  int NewRow();
  // Frees the row's table; row 0 and rows that do not exist are left alone.
  void FreeRow(int row);
  // Empties every slot of row 0, then grows it to minimumSize + kRowSlots
  // slots when minimumSize is not below its size. Costs the number of slots
  // translated since the last clear, not the size of the table.
  void ClearRow(int minimumSize);
  // Drops the translation of `number` in `row` so that the next RefNum
  // allocates a new output number for it.
  void ForgetNumber(int number, int row);
  // Makes `number` translate, from now on, to whatever `with` translates to
  // in the row (allocated when that is first asked for). A number that
  // already has its own translation, or a `with` that shares another's,
  // is left as it is.
  void ShareNumber(int number, int row, int with);

  // Makes `number` (and every number sharing its translation) translate to
  // taggedNumber from now on; false when it has no translation yet.
  bool Rebind(int number, int row, int taggedNumber);

  // One more than the highest output number ever allocated.
  int nextNumber() const { return m_nextNumber; }
  int rowCount() const { return static_cast<int>(m_rows.size()); }
  // Slots of the row's table; 0 for a freed or missing row.
  int RowSize(int row) const;
  bool RowLive(int row) const;
  int releasedCount() const { return m_released.count(); }
  bool usesBlocks() const { return m_blockSize > 0; }

 private:
  struct Row {
    // Tagged output number, 0 while untranslated, or minus the source
    // number whose translation this one shares.
    std::vector<int> slots;
    // Slots filled since the last clear; abandoned (and the whole table
    // cleared instead) once it would pass an eighth of the table.
    std::vector<int> touched;
    bool touchedOverflow = false;
    bool live = false;
  };

  Row* LiveRow(int row);
  // Records a filled slot for ClearRow.
  static void Touch(Row& row, int number);
  static void Grow(Row& row, size_t size);

  struct Block {
    int next = 0;
    int end = 0;
    // Numbers the next reservation takes; 0 for the block size.
    int grow = 0;
  };
  void Reserve(Block& block);
  int TakeFrom(Block& block);
  // The bookmarks' first blocks are small: a short document has a few
  // bookmarks of the program's own, and the numbers of a block they leave
  // unused would be free rows, and longer numbers for all that follows.
  static constexpr int kFirstItemBlock = 16;

  int m_nextNumber = 1;
  int m_blockSize = 0;
  Block m_members;
  Block m_files;
  Block m_items;
  std::vector<Row> m_rows;
  std::priority_queue<int, std::vector<int>, std::greater<int>> m_freeRows;
  ZRArray<int> m_released{100};
};
