#include "pdf/write/object_number_map.h"

#include <algorithm>

ObjectNumberMap::ObjectNumberMap() {
  m_rows.emplace_back();
  m_rows[0].slots.assign(kRowSlots, 0);
  m_rows[0].live = true;
}

// The pointer holds only until NewRow adds a row, since that can move them all.
ObjectNumberMap::Row* ObjectNumberMap::LiveRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return nullptr;
  Row& r = m_rows[static_cast<size_t>(row)];
  return r.live ? &r : nullptr;
}

void ObjectNumberMap::Grow(Row& row, size_t size) {
  if (size <= row.slots.size()) return;
  // resize grows the capacity geometrically, so a row that is translated in
  // increasing order does not reallocate per object.
  row.slots.resize(size, 0);
}

int ObjectNumberMap::RefNum(int number, int row) {
  if (number == 0 || number >= kTagged || number < 0) return number;
  Row* r = LiveRow(row);
  if (!r) return number;
  size_t slot = static_cast<size_t>(number);
  // Number 250 in a row of 100 slots grows it to 350. This comes before the slot is referenced,
  // since growing can move the slots.
  if (slot >= r->slots.size()) Grow(*r, slot + kRowSlots);
  int& entry = r->slots[slot];
  if (entry >= kTagged) return entry;
  // The slot keeps pointing at the other number, so both still agree after that one is forgotten
  // and numbered anew.
  if (entry < 0) return RefNum(-entry, row);
  entry = NewObjectNumber();
  Touch(*r, number);
  return entry;
}

void ObjectNumberMap::Touch(Row& row, int number) {
  if (row.touchedOverflow) return;
  // Past an eighth of the table, a list of slots costs more memory than it
  // saves: zeroing the whole table in one sweep is about as quick as
  // zeroing that many slots one by one.
  if (row.touched.size() < row.slots.size() / 8) {
    row.touched.push_back(number);
  } else {
    row.touchedOverflow = true;
    std::vector<int>().swap(row.touched);
  }
}

void ObjectNumberMap::ShareNumber(int number, int row, int with) {
  if (number <= 0 || number >= kTagged || with <= 0 || with >= kTagged || number == with) return;
  Row* r = LiveRow(row);
  if (!r) return;
  size_t needed = static_cast<size_t>(std::max(number, with)) + 1;
  if (needed > r->slots.size()) Grow(*r, needed + kRowSlots);
  int& entry = r->slots[static_cast<size_t>(number)];
  // Linking only to a number that is no link itself keeps links from closing a loop, in which
  // RefNum would recurse without end.
  if (entry != 0 || r->slots[static_cast<size_t>(with)] < 0) return;
  entry = -with;
  Touch(*r, number);
}

bool ObjectNumberMap::Rebind(int number, int row, int taggedNumber) {
  Row* r = LiveRow(row);
  if (!r || number <= 0 || number >= kTagged || taggedNumber < kTagged) return false;
  // A shared translation lives in the slot of the number shared with.
  for (int step = 0; step < 64; ++step) {
    if (static_cast<size_t>(number) >= r->slots.size()) return false;
    int& entry = r->slots[static_cast<size_t>(number)];
    if (entry >= kTagged) {
      entry = taggedNumber;
      return true;
    }
    if (entry >= 0) return false;
    number = -entry;
  }
  return false;
}

int ObjectNumberMap::NewObjectNumber() {
  if (m_released.count() > 0) return m_released.Pop();
  if (m_blockSize > 0) return TakeFrom(m_members) + kTagged;
  return m_nextNumber++ + kTagged;
}

void ObjectNumberMap::UseBlocks(int size) {
  m_blockSize = std::max(size, 0);
  m_members = Block{};
  m_files = Block{};
  m_items = Block{0, 0, kFirstItemBlock};
  // The file objects' block first: they are the fewer, so their numbers
  // stay below those of the objects around them and never need more
  // digits than the number they replace.
  if (m_blockSize > 0) Reserve(m_files);
}

void ObjectNumberMap::Reserve(Block& block) {
  const int size = block.grow > 0 ? std::min(block.grow, m_blockSize) : m_blockSize;
  // A growing block doubles with each reservation up to the block size.
  if (block.grow > 0) block.grow = size < m_blockSize ? 2 * size : 0;
  block.next = m_nextNumber;
  block.end = m_nextNumber + size;
  m_nextNumber = block.end;
}

int ObjectNumberMap::TakeFrom(Block& block) {
  if (block.next == block.end) Reserve(block);
  return block.next++;
}

int ObjectNumberMap::NewFileObjectNumber() {
  if (m_blockSize == 0) return NewObjectNumber();
  return TakeFrom(m_files) + kTagged;
}

int ObjectNumberMap::NewItemNumber() {
  if (m_blockSize == 0) return NewObjectNumber();
  return TakeFrom(m_items) + kTagged;
}

int ObjectNumberMap::PeekFileObjectNumber() const {
  if (m_blockSize == 0) return 0;
  return m_files.next != m_files.end ? m_files.next : m_nextNumber;
}

void ObjectNumberMap::ReleaseObjectNumber(int taggedNumber) {
  int plain = taggedNumber % kTagged;
  if (plain <= 0) return;
  m_released.Append(plain + kTagged);
}

int ObjectNumberMap::NewRow() {
  int row;
  if (!m_freeRows.empty()) {
    row = m_freeRows.top();
    m_freeRows.pop();
  } else {
    row = static_cast<int>(m_rows.size());
    m_rows.emplace_back();
  }
  Row& r = m_rows[static_cast<size_t>(row)];
  r.slots.assign(kRowSlots, 0);
  r.touched.clear();
  r.touchedOverflow = false;
  r.live = true;
  return row;
}

void ObjectNumberMap::FreeRow(int row) {
  if (row == 0) return;
  Row* r = LiveRow(row);
  // A row already freed stops here, so it cannot enter the free list twice and be handed out to
  // two users.
  if (!r) return;
  std::vector<int>().swap(r->slots);
  std::vector<int>().swap(r->touched);
  r->touchedOverflow = false;
  r->live = false;
  m_freeRows.push(row);
}

void ObjectNumberMap::ClearRow(int minimumSize) {
  Row& r = m_rows[0];
  if (r.touchedOverflow) {
    std::fill(r.slots.begin(), r.slots.end(), 0);
  } else {
    for (int slot : r.touched) r.slots[static_cast<size_t>(slot)] = 0;
  }
  r.touched.clear();
  r.touchedOverflow = false;
  // Source numbers stay below the tag, so no row needs more slots than that.
  minimumSize = std::min(minimumSize, kTagged);
  if (minimumSize >= static_cast<int>(r.slots.size()))
    Grow(r, static_cast<size_t>(minimumSize) + kRowSlots);
}

void ObjectNumberMap::ForgetNumber(int number, int row) {
  Row* r = LiveRow(row);
  if (!r || number < 0 || number >= kTagged) return;
  // The output number is not released, as an object may already be written under it.
  if (static_cast<size_t>(number) < r->slots.size()) r->slots[static_cast<size_t>(number)] = 0;
}

int ObjectNumberMap::RowSize(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return 0;
  return static_cast<int>(m_rows[static_cast<size_t>(row)].slots.size());
}

bool ObjectNumberMap::RowLive(int row) const {
  return row >= 0 && static_cast<size_t>(row) < m_rows.size() &&
         m_rows[static_cast<size_t>(row)].live;
}
