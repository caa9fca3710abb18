#pragma once
// Shared support of the menu tests: a fresh App with a data manager over a
// tiny shipped catalogue and a saved-works index (works_test::WorksTest),
// a 1080 x 1920 menu canvas, and grids on scroll views with minimal rows
// of two (phone) or three (tablet) cells.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/device_tools.h"
#include "engine/templates.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "menu/model_ui.h"
#include "menu/models_scroll.h"
#include "menu/pair_ui.h"
#include "menu/pivot_scroll_view.h"
#include "menu/work_filters.h"
#include "tests/works/works_support.h"

namespace menu_test {

using engine::Vector2;
using engine::ui::RectTransform;
using menu::ModelsScroll;
using menu::ModelUI;
using menu::PairUI;
using menu::PivotScrollView;

// Picture keys "p000", "p001", ... in catalogue order.
inline std::vector<std::string> PictureKeys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    std::string k = std::to_string(i);
    keys.push_back("p" + std::string(3 - std::min<std::size_t>(3, k.size()), '0') + k);
  }
  return keys;
}

inline RectTransform* Place(engine::GameObject* object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                            Vector2 sizeDelta, Vector2 position = {0, 0}) {
  auto* rect = RectTransform::Of(object->transform());
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetPivot(pivot);
  rect->SetSizeDelta(sizeDelta);
  rect->SetAnchoredPosition(position);
  return rect;
}

// A cell: ModelUI with its preview image and spinner.
inline std::shared_ptr<engine::GameObject> BuildTestCell(engine::Transform* parent, const std::string& name) {
  auto cell = engine::ui::CreateUIObject(name, parent);
  auto preview = engine::ui::CreateUIObject("Preview", cell->transform());
  Place(preview.get(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto* raw = preview->AddComponent<engine::ui::RawImage>();
  auto waiter = engine::ui::CreateUIObject("Waiter", cell->transform());
  auto* ui = cell->AddComponent<ModelUI>();
  ui->rawImage = raw;
  ui->_waiter = waiter;
  return cell;
}

// The row templates: cells side by side in a row whose height is its width / 2
// (phone) or / 3 (tablet).
inline void RegisterTestRows() {
  for (int cells : {2, 3}) {
    engine::Templates::Register(cells == 2 ? ModelsScroll::kPairPhoneTemplate : ModelsScroll::kPairTabletTemplate,
                                [cells] {
                                  auto row = engine::ui::CreateUIObject("Pair");
                                  Place(row.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 540});
                                  auto* fitter = row->AddComponent<engine::ui::AspectRatioFitter>();
                                  fitter->SetAspectRatio(static_cast<float>(cells));
                                  fitter->SetAspectMode(engine::ui::AspectRatioFitter::AspectMode::WidthControlsHeight);
                                  for (int i = 0; i < cells; ++i) {
                                    auto cell = BuildTestCell(row->transform(), "Cell" + std::to_string(i));
                                    const float w = 1.0f / static_cast<float>(cells);
                                    Place(cell.get(), {w * static_cast<float>(i), 0}, {w * static_cast<float>(i + 1), 1},
                                          {0.5f, 0.5f}, {-20, -20});
                                  }
                                  row->AddComponent<PairUI>();
                                  return row;
                                });
  }
}

// A filter the test controls: the first `take` of the test's pictures, or a
// failure.
class TestFilter : public menu::IFilter {
 public:
  int take = 1 << 30;
  bool fail = false;
  int calls = 0;
  engine::Task<menu::ImageList> Filter(menu::ImageList list) override {
    ++calls;
    if (fail) throw std::runtime_error("filter failed");
    // Only the test's own pictures (not the app's built-in ones).
    std::erase_if(list, [](const catalogue::ImageInfoPtr& info) { return !info || info->Key.rfind('p', 0) != 0; });
    if (static_cast<int>(list.size()) > take) list.resize(static_cast<std::size_t>(take));
    co_return list;
  }
};

// A grid whose filter is a TestFilter.
class FilteredGrid : public ModelsScroll {
 public:
  std::shared_ptr<TestFilter> filter = std::make_shared<TestFilter>();

 protected:
  void Awake() override {
    m_filter = filter;
    ModelsScroll::Awake();
  }
};

class MenuTest : public works_test::WorksTest {
 protected:
  void SetUp() override {
    WorksTest::SetUp();
    RegisterTestRows();
  }
  void TearDown() override {
    canvas_.reset();
    WorksTest::TearDown();
  }

  // Ships `count` pictures, starts the data manager and the works index.
  void StartCatalogue(int count) {
    ShipCatalogue(PictureKeys(count));
    Make();
    Index();
  }

  // The 1080 x 1920 menu canvas.
  engine::ui::Canvas* MenuCanvas() {
    if (!canvas_) {
      canvas_ = engine::ui::CreateUIObject("MenuCanvas");
      auto* canvas = canvas_->AddComponent<engine::ui::Canvas>();
      auto* scaler = canvas_->AddComponent<engine::ui::CanvasScaler>();
      scaler->referenceResolution = {1080, 1920};
      canvas_->AddComponent<engine::ui::GraphicRaycaster>();
      auto es = engine::GameObject::Create("EventSystem", canvas_->transform());
      es->AddComponent<engine::ui::EventSystem>();
      canvas->UpdateDrivenRect();
    }
    return canvas_->GetComponent<engine::ui::Canvas>();
  }

  // A page covering the canvas with a vertical scroll view whose content's
  // top is at the view's top; the grid is on the page.
  template <class Grid = FilteredGrid>
  Grid* MakeGrid(const std::string& name, ModelsScroll::Types type, bool remember = false) {
    auto page = engine::ui::CreateUIObject(name, MenuCanvas()->transform());
    // Woken once it stands, as a template's objects are.
    page->SetActive(false);
    Place(page.get(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    page->AddComponent<engine::ui::RectMask2D>();
    auto content = engine::ui::CreateUIObject("Content", page->transform());
    Place(content.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0});
    auto* scroll = page->AddComponent<PivotScrollView>();
    scroll->SetContent(RectTransform::Of(content->transform()));
    scroll->horizontal = false;
    auto* grid = page->AddComponent<Grid>();
    grid->m_type = type;
    grid->m_rememberScrollPosition = remember;
    page->SetActive(true);
    return grid;
  }

  // Runs frames until the grid has its first list and has refreshed its cells.
  bool UntilInited(ModelsScroll* grid, std::int64_t maxFrames = 2000) {
    const bool inited = Pump([grid] { return grid->IsInited(); }, maxFrames);
    Pump([] { return false; }, 3);
    return inited;
  }

  // True once the grid's first cell took the work it was given (the cells
  // of this build bind and load their works).
  static bool CellsBind(ModelsScroll* grid) {
    return !grid->Pairs().empty() && !grid->Pairs()[0]->models().empty() && grid->Pairs()[0]->models()[0]->Work();
  }

  // The picture keys the live rows' cells are bound to, by list index
  // (empty where no cell shows that index).
  static std::vector<std::string> Bound(ModelsScroll* grid) {
    std::vector<std::string> out(static_cast<std::size_t>(std::max(0, grid->ImagesCount())));
    const int perRow = ModelsScroll::ModelsNumberInPair();
    for (const auto& pair : grid->Pairs()) {
      if (!pair || !pair->gameObject()->activeSelf() || pair->m_row != pair->m_filledRow) continue;
      for (int i = 0; i < static_cast<int>(pair->models().size()); ++i) {
        auto* cell = pair->models()[i].get();
        const int index = pair->m_row * perRow + i;
        if (cell && cell->gameObject()->activeSelf() && cell->Work() && index < static_cast<int>(out.size()))
          out[index] = cell->ImageID();
      }
    }
    return out;
  }

  std::shared_ptr<engine::GameObject> canvas_;
};

}  // namespace menu_test
