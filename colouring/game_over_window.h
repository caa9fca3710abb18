#pragma once
// GameOverWindow: the completion window, opened by the colouring scene over
// the picture when its last piece is filled, when the player shares an
// unfinished picture, and by the app controller over a reopened, unfinished
// previous picture. It shows a large preview of the work (a tiled photograph,
// or the replay's render texture while the filling is replayed), a title, up
// to three suggested next pictures, and the share, replay, more-pictures and
// back buttons. At the end of a game it slides in, growing the preview from
// full screen into its frame.
//
// A window of the window manager ("Windows/GameOverWindow"), reused within
// the scene while closed. Callers open it, then call CustomInit and
// PrepareMainPreview, in that order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "core/textures_pools_controller.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/task.h"
#include "shell/base_window.h"
#include "works/work_data.h"

namespace engine {
class GameObject;
class Material;
class Texture;
}  // namespace engine
namespace engine::ui {
class Button;
class Image;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine::ui
namespace core {
class ImageMap;
class SpriteMap;
}  // namespace core
namespace menu {
class ModelUI;
}

namespace colouring {

class GameOverWindow : public shell::BaseWindow {
 public:
  static constexpr const char* ClassName = "GameOverWindow";
  // The placement of the interstitials of the window's exits.
  static constexpr const char* kExitPlacement = "winScreen_morePictures_tapped";

  // ---- the window's own state ----
  bool m_isEndGame = false;      // the isEndGame of the last CustomInit: closing goes to the menu
  bool m_isLoadingMenu = false;  // LoadMenu runs (never cleared: the scene goes)
  bool m_isSharing = false;      // a share runs
  works::WorkDataPtr m_workData;
  bool m_previewEndLoading = false;  // the preview has ended loading (with or without success)
  float m_movingTime = 0.7f;          // the slide-in of the preview
  float m_fadeInElementsTime = 0.7f;  // the fade of the covers and of the replay hint

  // ---- set by the template ----
  engine::Handle<engine::ui::RectTransform> m_top;
  engine::Handle<engine::ui::RectTransform> m_bottom;
  engine::Handle<engine::ui::RectTransform> m_content;
  engine::Handle<engine::ui::Image> m_generalBackground;
  engine::Handle<engine::GameObject> m_loadingAnimation;
  engine::Handle<engine::ui::RawImage> _rawImage;
  std::shared_ptr<engine::Material> m_materialClearPreview;
  engine::Handle<core::SpriteMap> _rawImageMap;
  engine::Handle<menu::ModelUI> _modelUI1;
  engine::Handle<menu::ModelUI> _modelUI2;
  engine::Handle<menu::ModelUI> _modelUI3;
  engine::Handle<engine::GameObject> m_nextView;
  engine::Handle<engine::GameObject> m_haveNoImagesBlock;
  engine::Handle<engine::ui::Text> _title;
  engine::Handle<engine::ui::Text> m_titleNextPictures;
  engine::Handle<engine::GameObject> m_tapToReplayButton;
  engine::Handle<engine::ui::Text> m_tapToReplayButtonText;
  engine::Handle<engine::ui::Button> m_replayAnimationButton;
  engine::Handle<engine::ui::Image> m_transitionBackground;
  engine::Handle<engine::ui::RectTransform> m_imageContainer;
  engine::Handle<engine::ui::RectTransform> m_imageCenter;
  engine::Handle<engine::ui::RectTransform> m_bottomMaxSizeController;
  engine::Handle<engine::ui::Image> m_bottomTransitionBackground;
  engine::Handle<engine::ui::RectTransform> m_bottomMoreButton;
  engine::Handle<engine::ui::Image> m_imageMask;
  engine::Handle<engine::ui::Image> m_shadow;
  engine::Handle<engine::ui::Button> m_backButton;
  engine::Handle<engine::ui::Button> m_shareButton;
  engine::Handle<engine::ui::Button> m_replayButton;
  engine::Handle<engine::ui::Button> m_morePicturesButton;
  engine::Handle<engine::ui::Button> m_imageButton;

  WindowType Type() const override { return WindowType::GameOver; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::game_win; }
  void Init() override;
  void OnEscapeClicked() override;
  // Back button and back key: to the menu at the end of a game, else back
  // to the game behind a white cover with an interstitial. Returns at once.
  void Close() override;

  // Sets the window up for a work; completes once it is shown (and, at the
  // animated end of a game, slid in).
  engine::Task<void> CustomInit(works::WorkDataPtr workData, bool isEndGame, bool isAlreadyEnded,
                                bool isMainPreviewWaitAnimation);
  // Loads the stored preview, or photographs the picture anew for an old
  // kind of preview; runs on by itself. `isAutoShow` has no effect.
  void PrepareMainPreview(bool isAutoShow);
  // More-pictures button.
  void UIBackToMenu();
  // Replay button and a tap on the preview.
  void ReplayAnimationClick();
  // Share button: the window's PictureShare shares the work.
  void UIShare();
  // The replay's render texture in place of the still preview, and back.
  void SetRenderTex(std::shared_ptr<engine::Texture> texture);
  void SkipRenderTex();
  // Releases the preview's map and texture.
  void UnloadTextures();

  // ---- suggested next pictures ----
  // Builds the candidates and fills the cells; `isEnd` at the animated end.
  engine::Task<void> PrepareSubPreviews(bool isEnd);
  // The left cell's pick (removed from `images`), or null.
  engine::Task<works::WorkDataPtr> GetLeftImage(std::vector<catalogue::ImageInfoPtr>& images);
  // A right or third cell's pick (removed from `images`), or null.
  engine::Task<works::WorkDataPtr> GetRightImage(std::vector<catalogue::ImageInfoPtr>& images);
  // The taps of the left and right cells: the opening source.
  void StartLeftModel();
  void StartRightModel();

  // ---- inspection ----
  bool IsAnimatedEnd() const { return m_animatedEnd; }
  // The preview map shown, or null.
  std::shared_ptr<core::ImageMap> ShownMap() const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> PrepareMainPreviewTask();
  engine::Task<void> AnimateEndGame();
  engine::Task<void> ShowReplayButton(float timeOut, bool withAnimation);
  void SwitchShadowAndMask(bool isOn);
  engine::Task<void> CloseTask();
  void LoadMenu(bool isForceToLibrary);
  engine::Task<void> LoadMenuTask(bool isForceToLibrary);
  engine::Task<void> ReplayTask();
  engine::Task<void> ShareTask();
  // Waits until a running replay has stopped (or the controller is gone).
  engine::Task<void> StopReplay();
  // The suggestion cells (game_over_suggestions.cpp): a pick into a cell,
  // a cell shown or hidden, all three hidden.
  static void FillCell(menu::ModelUI* cell, const works::WorkDataPtr& work);
  static void ShowCell(const engine::Handle<menu::ModelUI>& cell, bool shown);
  static bool CellShown(const engine::Handle<menu::ModelUI>& cell);
  void ShowCells(bool shown);
  void Listen(const engine::Handle<engine::ui::Button>& button, std::function<void()> action);
  // A suggestion cell is about to open its picture: the left and right
  // cells name themselves as the opening source.
  void OnCellOpens(menu::ModelUI* cell);

  bool m_animatedEnd = false;
  engine::Subscriptions m_listeners;
};

}  // namespace colouring
