#pragma once
// GameManager: the colouring scene's controller, one per load of the "Game"
// scene (made by GameInstaller), reached through Instance(). The app
// controller waits for it and calls Init with the work to open; it then
// builds the playable picture from the work's template, lays it out, sets up
// the zoom camera, the palette, the photo and replay cameras, replays the
// work's history, selects the first unfinished colour and sends the
// picture-opened events. During play it owns the open work: the tap test,
// fills, selection, autosave with preview, the paint replay and the back
// entry with a save.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/textures_pools_controller.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/layer_mask.h"
#include "engine/task.h"
#include "works/work_data.h"

namespace engine {
class Collider;
class Collider2D;
class GameObject;
class ParticleSystem;
class RenderTexture;
}  // namespace engine
namespace engine::ui {
class Button;
class LayoutElement;
class RectTransform;
class Text;
}  // namespace engine::ui
namespace shell {
class BaseWindow;
}

namespace colouring {

class AssetImage;
class LayerImageItem;
class LayerSymbolItem;
class PicturePhotographer;
class ReplayCam;
class UISymbolsPanel;
class ZoomCamera;

class GameManager : public engine::Component {
 public:
  // Per-frame interpolation factor of the ending's centring.
  static constexpr float MOVING_SPEED = 0.2f;
  // Duration of the ending's panel slides, in seconds.
  static constexpr float UI_MOVING_TIME = 0.8f;
  // Where the picture copy is first placed.
  static constexpr engine::Vector2 ASSET_IMAGE_POSITION{0.0f, 20.48f};
  // Fills between autosaves after the first.
  static constexpr int SAVE_EVERY = 10;

  GameManager() = default;
  ~GameManager() override;

  // The controller of the loaded "Game" scene; null outside that scene.
  static GameManager* Instance();
  // The live controller's open work; null when there is none.
  static works::WorkDataPtr CurrentWork();
  // The layer the pieces' colliders are on ("LayerImage").
  static engine::LayerMask LayerMask();

  // True once the picture is built and playable; false from the start of the build.
  bool IsInited() const { return m_isInited; }
  // True when the picture was already complete when the scene opened it.
  bool IsLoadedCompleted() const { return m_isLoadedCompleted; }

  // The work open in the scene; null until the scene opens one.
  const works::WorkDataPtr& CurrentWorkData() const { return m_workData; }
  void SetCurrentWorkData(works::WorkDataPtr work) { m_workData = std::move(work); }

  bool Saving() const { return m_saving; }
  // The work changed since the last save.
  bool IsChangedWork() const;
  LayerSymbolItem* CurrentSelectedSymbol() const;
  ZoomCamera* ZoomCameraPtr() const;
  colouring::PicturePhotographer* PicturePhotographer() const;
  UISymbolsPanel* SymbolsPanel() const;
  bool IsPaintingAnimationCoroutine() const { return m_isPaintingAnimationCoroutine; }
  // The placed picture; null before InitGame placed it.
  AssetImage* Picture() const;
  // Seconds of colouring so far.
  float Timer() const { return m_timer; }

  // ---- opening ----

  // Opens `work` in the scene: returns at once and builds the picture on.
  // `openedFrom` becomes the picture's source unless it is empty. No work or
  // no loaded template: back to the menu with the error "Work not choosed!".
  void Init(works::WorkDataPtr work, std::string openedFrom);
  // Places, builds and lays out the picture, replays the history, selects
  // the first unfinished colour and sends the start events.
  engine::Task<void> InitGame();
  // Fits the zoom camera and frames the photo and replay cameras.
  engine::Task<void> InitCameras(engine::Vector2 deltaPos);
  // "first_picture_opened" (once) and "picture_opened".
  void SendStartEvents();
  // Once per scene load: waits for a running save, saves (with preview,
  // when changed and begun), starts the cloud update and loads the menu.
  void UIBackToMenu();

  // ---- play ----

  // The tap test at the pointer position: fills the first unfilled piece of
  // the selected colour under it, or vibrates as a wrong tap.
  void CheckClickItem();
  // Debug cheat: fills every unfilled piece in piece order (forced, as a
  // cheat: no progress test, no vibration; each step recorded and counted
  // towards the autosave), then checks every colour's progress, so the
  // picture completes as after its last tap. Nothing without a picture.
  void CheatClicked();
  // Fills one piece: counts it, records the history step and counts down
  // to the next autosave (see the flags).
  void TryClick(LayerImageItem* item, bool isForce, bool isCheat, bool isLoadSave, bool isAnimating);
  // Selects a colour: highlight and palette follow.
  void OnSelectedSymbol(LayerSymbolItem* layerSymbolItem);
  // Selects the first unfinished colour in display order.
  void SelectFirstUncompleteSymbol();

  // ---- saving and photos ----

  // Saves the open work when forced, or when it changed since the last save
  // and has been begun; with `withPreview` a new preview is stored. A save
  // requested while one runs runs after it, and a fill made while a save
  // runs goes out with the next one.
  engine::Task<void> SaveWork(bool withPreview, bool isForce);
  // Completes when no save runs or the controller is gone.
  engine::Task<void> WaitSaving();
  // The work's preview photo (the photo camera, without the selection
  // highlight); a pooled texture owned by the caller, or null.
  engine::Task<core::TexturePtr> GetScreenshotFromCurrentWork();
  // The share photo through the replay camera; owned by the caller, or null.
  engine::Task<core::TexturePtr> TakeAPhoto();

  // ---- hint and share ----

  // The piece a hint flies to now: an unfilled piece of the selected colour,
  // else of the first unfinished colour in display order; of those the
  // smallest one strictly inside the screen, else the smallest. Null when
  // every piece is filled.
  LayerImageItem* HintTarget() const;
  // One hint: selects the target's colour when the selected one has nothing
  // left, then flies the camera to the target (slow movement, UI input
  // locked until it arrives). Does nothing when every piece is filled.
  engine::Task<void> DoHintBonus();
  // The game screen's share control: opens the completion window in share
  // mode (under a white overlay, after the interstitial), saves the work
  // with its preview and reveals the window. Ignored while one runs.
  engine::Task<void> UIShare();

  // ---- paint replay ----

  // Greys every piece and refills them in the player's order over `seconds`.
  engine::Task<void> ShowPaintAnimation(float seconds);
  // Ends the paced replay (its remaining steps apply at once); `withClearing`
  // also clears the confetti; `isDisableEventSystem` locks UI input.
  void StopPaintAnimation(bool isDisableEventSystem) { StopPaintAnimation(isDisableEventSystem, false); }
  void StopPaintAnimation(bool isDisableEventSystem, bool withClearing);

  // ---- handlers ----

  void ZoomCameraOnOnSizeCamera(float zoom);
  void AssetImageInstanceOnOnSymbolProgressChanged(LayerSymbolItem* symbol, float progress);
  void AssetImageInstanceOnOnSymbolEnded(LayerSymbolItem* symbol);
  // The picture was finished: the work is marked complete at once.
  void AssetImageInstanceOnOnEnded();

  // Raised with the work one frame after its picture was finished in this
  // scene load (never for a picture complete on entry).
  static engine::Event<works::WorkDataPtr>& OnColoringComplete();
  // Where the open picture was opened from; "library" until set; kept for the run.
  static std::string& OpenedFrom();

  // Pan and zoom by touch allowed.
  bool isZoomEnabled = true;

  // ---- scene-set references and values ----
  engine::Handle<ZoomCamera> m_zoomCamera;
  engine::Handle<UISymbolsPanel> m_symbolsPanel;
  engine::Handle<colouring::PicturePhotographer> m_picturePhotographer;
  engine::Handle<engine::ui::RectTransform> m_center;        // where the picture's centre goes
  engine::Handle<engine::ui::RectTransform> m_globalCenter;  // reference centre of the picture area
  engine::Handle<engine::ui::RectTransform> m_allContent;
  engine::Handle<engine::ui::LayoutElement> m_bottomUI;
  engine::Handle<engine::ui::RectTransform> m_topUI;
  engine::Handle<engine::ui::Text> m_congratzText;
  engine::Handle<engine::ui::Button> m_stopPaintAnimationButton;
  float m_secondsForAnimation = 5.0f;
  engine::Handle<engine::GameObject> m_gameOverCanvas;
  engine::Handle<engine::ParticleSystem> confetti;
  engine::Handle<engine::GameObject> extraBottom;
  engine::Handle<ReplayCam> m_replayCamera;
  engine::LayerMask m_endingGameCameraLayers = engine::LayerMask::Everything();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  bool m_isInited = false;
  bool m_isLoadedCompleted = false;
  works::WorkDataPtr m_workData;

 private:
  static engine::Handle<GameManager>& InstanceSlot();
  engine::Task<void> InitTask();
  engine::Task<void> BackToMenuTask();
  // Waits for a running save, then saves with a preview; false when the
  // controller went meanwhile.
  engine::Task<bool> SaveAfterRunningOne(bool isForce);
  // The menu through the app controller with the interstitial placement
  // ("" for none), or the scene tools' animated load without a controller.
  void LoadMenu(const std::string& interstitialPlacement);
  // The menu through the scene tools' animated load.
  void LoadMenuScene();
  // Takes the preview photo (retaken a bounded number of times when too
  // small), stores it as the work's screenshot and, every few forced
  // saves, as its reminder screenshot.
  engine::Task<void> SavePreview(works::WorkDataPtr work, bool isForce);
  // The picture-finished sequence after its first frame.
  engine::Task<void> Finished();
  // History replay on open: fills the recorded pieces, drops invalid keys,
  // repairs a completed work's short history and checks every colour.
  void ReplayHistory();
  // Unsubscribes from the picture, the palette and the camera.
  void Unsubscribe();

  std::shared_ptr<engine::RenderTexture> m_renderTex;
  bool m_animateEnding = false;
  bool m_isPaintingAnimationCoroutine = false;
  float m_timer = 0;
  // Changes since start and what the last save wrote: the work changed since
  // the last save while they differ.
  std::uint64_t m_changeCount = 1;
  std::uint64_t m_savedChangeCount = 0;
  int currentSequence = 0;
  std::vector<LayerImageItem*> m_layerItems;
  bool m_saving = false;
  int m_savedPreviewForNotification = 0;
  engine::Handle<shell::BaseWindow> m_gameOverWindow;
  std::vector<engine::Collider2D*> m_colliders2D;
  std::vector<engine::Collider*> m_colliders3D;
  int m_countToSave = 1;
  engine::Handle<LayerSymbolItem> m_currentSelectedSymbol;
  bool m_backToMenuTapped = false;
  bool m_isOpenShare = false;
  engine::Subscriptions m_pictureSubscriptions;
  engine::Subscriptions m_sceneSubscriptions;
};

}  // namespace colouring
