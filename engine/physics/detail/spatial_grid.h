#pragma once
// A uniform grid over axis-aligned boxes, built in one go and then queried
// many times. Cells are sized from the median box, so a typical entry covers
// a few cells and a small query visits a few cells. Entries that would cover
// very many cells (a background-sized shape) are kept aside in a short list
// that every query checks.
//
// An entry can move (Move): it leaves its old cells and takes the new ones,
// each cell having a little spare room from the build. One that finds no
// room, or moves far outside the grid, joins the short list; NeedsRebuild
// tells when that list has grown enough for a Build to pay.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/detail/overlap_geometry.h"

namespace engine::physics {

template <int D>
class SpatialGrid {
 public:
  using BoxD = Box<D>;

  // Rebuilds the grid; entry i stands for boxes[i]. Empty boxes and boxes
  // that are not finite are left out.
  void Build(std::span<const BoxD> boxes) {
    m_boxes.assign(boxes.begin(), boxes.end());
    m_items.clear();
    m_big.clear();
    m_place.assign(m_boxes.size(), Place::None);
    m_bounds = BoxD::Empty();
    std::size_t live = 0;
    for (BoxD& b : m_boxes) {
      if (!Usable(b)) b = BoxD::Empty();
      if (b.IsEmpty()) continue;
      m_bounds.Add(b);
      ++live;
    }
    m_reach = m_bounds;
    m_builtBig = 0;
    if (live == 0) {
      for (int a = 0; a < D; ++a) m_cells[a] = 0;
      m_cellStart.assign(1, 0);
      m_cellCount.clear();
      return;
    }
    ChooseCells(live);

    std::size_t total = 1;
    for (int a = 0; a < D; ++a) total *= static_cast<std::size_t>(m_cells[a]);
    m_cellStart.assign(total + 1, 0);
    m_cellCount.assign(total, 0);

    // Two passes: count per cell, then fill (compact storage, no per-cell vectors).
    int lo[D], hi[D];
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
      const BoxD& b = m_boxes[i];
      if (b.IsEmpty()) continue;
      if (CellRange(b, lo, hi) > kBigCells) {
        m_place[i] = Place::Aside;
        m_big.push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      m_place[i] = Place::Cells;
      ForCells(lo, hi, [&](std::size_t cell) { ++m_cellCount[cell]; });
    }
    m_builtBig = m_big.size();
    for (std::size_t c = 0; c < total; ++c) m_cellStart[c + 1] = m_cellStart[c] + m_cellCount[c] + kSpare;
    m_items.resize(m_cellStart[total]);
    std::fill(m_cellCount.begin(), m_cellCount.end(), 0);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
      if (m_place[i] != Place::Cells) continue;
      CellRange(m_boxes[i], lo, hi);
      ForCells(lo, hi, [&](std::size_t cell) { m_items[m_cellStart[cell] + m_cellCount[cell]++] = static_cast<std::uint32_t>(i); });
    }
  }

  // Entry i now stands for `box`: it leaves its old cells for the new ones.
  void Move(std::uint32_t i, const BoxD& box) {
    if (i >= m_boxes.size()) return;
    int lo[D], hi[D];
    if (m_place[i] == Place::Cells) {
      CellRange(m_boxes[i], lo, hi);
      ForCells(lo, hi, [&](std::size_t cell) {
        std::uint32_t* first = m_items.data() + m_cellStart[cell];
        std::uint32_t& count = m_cellCount[cell];
        for (std::uint32_t k = 0; k < count; ++k)
          if (first[k] == i) {
            first[k] = first[--count];
            break;
          }
      });
    } else if (m_place[i] == Place::Aside) {
      std::erase(m_big, i);
    }
    m_place[i] = Place::None;
    m_boxes[i] = Usable(box) ? box : BoxD::Empty();
    const BoxD& b = m_boxes[i];
    if (b.IsEmpty()) return;
    m_reach.Add(b);
    bool room = m_cellStart.size() > 1 && m_bounds.Contains(b) && CellRange(b, lo, hi) <= kBigCells;
    if (room)
      ForCells(lo, hi, [&](std::size_t cell) {
        if (m_cellStart[cell] + m_cellCount[cell] >= m_cellStart[cell + 1]) room = false;
      });
    if (!room) {
      m_place[i] = Place::Aside;
      m_big.push_back(i);
      return;
    }
    m_place[i] = Place::Cells;
    ForCells(lo, hi, [&](std::size_t cell) { m_items[m_cellStart[cell] + m_cellCount[cell]++] = i; });
  }

  // Whether so many moved entries wait in the short list that a Build pays.
  bool NeedsRebuild() const { return m_big.size() > m_builtBig + std::max<std::size_t>(16, m_boxes.size() / 64); }

  const BoxD& BoxOf(std::uint32_t i) const { return m_boxes[i]; }

  void Clear() { Build({}); }

  // Calls visit(index) exactly once for every entry whose box overlaps `query`.
  template <class F>
  void Query(const BoxD& query, F&& visit) const {
    for (std::uint32_t i : m_big)
      if (m_boxes[i].Overlaps(query)) visit(i);
    if (m_cellStart.size() <= 1 || !m_reach.Overlaps(query)) return;
    int lo[D], hi[D];
    CellRange(query, lo, hi);
    int at[D];
    for (int a = 0; a < D; ++a) at[a] = lo[a];
    while (true) {
      const std::size_t cell = Flat(at);
      for (std::uint32_t k = m_cellStart[cell], e = k + m_cellCount[cell]; k < e; ++k) {
        const std::uint32_t i = m_items[k];
        const BoxD& b = m_boxes[i];
        if (!b.Overlaps(query)) continue;
        // Report an entry only in the cell holding the low corner of its
        // overlap with the query, so entries spanning cells come once.
        bool here = true;
        for (int a = 0; a < D; ++a) {
          if (Coord(a, std::max(b.min[a], query.min[a])) != at[a]) {
            here = false;
            break;
          }
        }
        if (here) visit(i);
      }
      int a = 0;
      for (; a < D; ++a) {
        if (++at[a] <= hi[a]) break;
        at[a] = lo[a];
      }
      if (a == D) break;
    }
  }

  std::size_t CellCount() const { return m_cellCount.size(); }
  std::size_t BigCount() const { return m_big.size(); }

 private:
  static constexpr std::size_t kBigCells = 256;
  static constexpr std::uint32_t kSpare = 2;  // room per cell for entries that move in
  enum class Place : std::uint8_t { None, Cells, Aside };

  static bool Usable(const BoxD& b) {
    for (int a = 0; a < D; ++a)
      if (!std::isfinite(b.min[a]) || !std::isfinite(b.max[a])) return false;
    return true;
  }

  void ChooseCells(std::size_t live) {
    // Median extent per axis of the entries.
    std::vector<float> ext;
    ext.reserve(live);
    float size[D];
    for (int a = 0; a < D; ++a) {
      ext.clear();
      for (const BoxD& b : m_boxes)
        if (!b.IsEmpty()) ext.push_back(b.max[a] - b.min[a]);
      std::nth_element(ext.begin(), ext.begin() + ext.size() / 2, ext.end());
      const float span = m_bounds.max[a] - m_bounds.min[a];
      size[a] = std::max(ext[ext.size() / 2], span / 1024.0f);
    }
    const double cap = std::max<double>(16.0, 2.0 * static_cast<double>(live));
    while (true) {
      double total = 1;
      for (int a = 0; a < D; ++a) {
        const float span = m_bounds.max[a] - m_bounds.min[a];
        const double n = (!(span > 0) || !std::isfinite(span) || !(size[a] > 0)) ? 1.0 : std::ceil(span / size[a]);
        m_cells[a] = static_cast<int>(std::clamp(n, 1.0, 1.0e6));
        total *= m_cells[a];
      }
      if (total <= cap) break;
      for (int a = 0; a < D; ++a) size[a] *= 1.5f;
    }
    for (int a = 0; a < D; ++a) {
      const float span = m_bounds.max[a] - m_bounds.min[a];
      m_inv[a] = (span > 0 && std::isfinite(span)) ? static_cast<float>(m_cells[a]) / span : 0.0f;
    }
  }

  int Coord(int a, float v) const {
    const float f = (v - m_bounds.min[a]) * m_inv[a];
    if (!(f > 0)) return 0;  // also NaN
    const int c = f >= static_cast<float>(m_cells[a]) ? m_cells[a] - 1 : static_cast<int>(f);
    return c;
  }

  // Cell coordinates covered by the box (clamped to the grid); returns their count.
  std::size_t CellRange(const BoxD& b, int* lo, int* hi) const {
    std::size_t n = 1;
    for (int a = 0; a < D; ++a) {
      lo[a] = Coord(a, b.min[a]);
      hi[a] = Coord(a, b.max[a]);
      n *= static_cast<std::size_t>(hi[a] - lo[a] + 1);
    }
    return n;
  }

  std::size_t Flat(const int* at) const {
    std::size_t f = 0;
    for (int a = D - 1; a >= 0; --a) f = f * static_cast<std::size_t>(m_cells[a]) + static_cast<std::size_t>(at[a]);
    return f;
  }

  template <class F>
  void ForCells(const int* lo, const int* hi, F&& f) const {
    int at[D];
    for (int a = 0; a < D; ++a) at[a] = lo[a];
    while (true) {
      f(Flat(at));
      int a = 0;
      for (; a < D; ++a) {
        if (++at[a] <= hi[a]) break;
        at[a] = lo[a];
      }
      if (a == D) return;
    }
  }

  std::vector<BoxD> m_boxes;
  std::vector<Place> m_place;               // by entry
  std::vector<std::uint32_t> m_cellStart{0};  // a cell's room: [start, next start)
  std::vector<std::uint32_t> m_cellCount;     // entries in the cell, from its start
  std::vector<std::uint32_t> m_items;
  std::vector<std::uint32_t> m_big;  // checked by every query
  std::size_t m_builtBig = 0;
  BoxD m_bounds = BoxD::Empty();  // the grid's extent, as built
  BoxD m_reach = BoxD::Empty();   // every box the grid has held since
  int m_cells[D] = {};
  float m_inv[D] = {};
};

}  // namespace engine::physics
