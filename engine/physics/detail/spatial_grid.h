#pragma once
// A uniform grid over axis-aligned boxes, built in one go and then queried
// many times. Cells are sized from the median box, so a typical entry covers
// a few cells and a small query visits a few cells. Entries that would cover
// very many cells (a background-sized shape) are kept aside in a short list
// that every query checks.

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
    m_bounds = BoxD::Empty();
    std::size_t live = 0;
    for (BoxD& b : m_boxes) {
      if (!Usable(b)) b = BoxD::Empty();
      if (b.IsEmpty()) continue;
      m_bounds.Add(b);
      ++live;
    }
    if (live == 0) {
      for (int a = 0; a < D; ++a) m_cells[a] = 0;
      m_cellStart.assign(1, 0);
      return;
    }
    ChooseCells(live);

    std::size_t total = 1;
    for (int a = 0; a < D; ++a) total *= static_cast<std::size_t>(m_cells[a]);
    m_cellStart.assign(total + 1, 0);

    // Two passes: count per cell, then fill (compact storage, no per-cell vectors).
    int lo[D], hi[D];
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
      const BoxD& b = m_boxes[i];
      if (b.IsEmpty()) continue;
      if (CellRange(b, lo, hi) > kBigCells) {
        m_big.push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      ForCells(lo, hi, [&](std::size_t cell) { ++m_cellStart[cell + 1]; });
    }
    for (std::size_t c = 0; c < total; ++c) m_cellStart[c + 1] += m_cellStart[c];
    m_items.resize(m_cellStart[total]);
    std::vector<std::uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
      const BoxD& b = m_boxes[i];
      if (b.IsEmpty()) continue;
      if (CellRange(b, lo, hi) > kBigCells) continue;
      ForCells(lo, hi, [&](std::size_t cell) { m_items[fill[cell]++] = static_cast<std::uint32_t>(i); });
    }
  }

  void Clear() { Build({}); }

  // Calls visit(index) exactly once for every entry whose box overlaps `query`.
  template <class F>
  void Query(const BoxD& query, F&& visit) const {
    for (std::uint32_t i : m_big)
      if (m_boxes[i].Overlaps(query)) visit(i);
    if (m_cellStart.size() <= 1 || !m_bounds.Overlaps(query)) return;
    int lo[D], hi[D];
    CellRange(query, lo, hi);
    int at[D];
    for (int a = 0; a < D; ++a) at[a] = lo[a];
    while (true) {
      const std::size_t cell = Flat(at);
      for (std::uint32_t k = m_cellStart[cell], e = m_cellStart[cell + 1]; k < e; ++k) {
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

  std::size_t CellCount() const { return m_cellStart.empty() ? 0 : m_cellStart.size() - 1; }
  std::size_t BigCount() const { return m_big.size(); }

 private:
  static constexpr std::size_t kBigCells = 256;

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
  std::vector<std::uint32_t> m_cellStart{0};
  std::vector<std::uint32_t> m_items;
  std::vector<std::uint32_t> m_big;
  BoxD m_bounds = BoxD::Empty();
  int m_cells[D] = {};
  float m_inv[D] = {};
};

}  // namespace engine::physics
