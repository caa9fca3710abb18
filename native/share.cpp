/*
 * Turns share calls into outbox entries and puts the shared text on the clipboard. A failed text
 * share leaves as an exception, while an image share catches the failure and reports it to the
 * answer object.
 */
#include <SDL.h>

#include <exception>

#include "engine/log.h"
#include "native/desktop_modules.h"

namespace native {

void ShareModule::SystemClipboard(const std::string& text) {
  // SDL's clipboard belongs to its video subsystem, so without that the text is silently not
  // copied.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (SDL_SetClipboardText(text.c_str()) != 0)
    engine::Log::Warning(std::string("Share: the clipboard cannot be set: ") + SDL_GetError());
}

ShareModule::ShareModule(std::shared_ptr<Outbox> outbox, std::string answerObject, Clipboard clipboard)
    : Module(classes::kShare),
      m_outbox(std::move(outbox)),
      m_answerObject(std::move(answerObject)),
      m_clipboard(clipboard ? std::move(clipboard) : Clipboard(SystemClipboard)) {
  AddStatic("share", [this](const Args& a) {
    a.Expect(3);
    // Set before the outbox is written, so the text is on the clipboard even if the write throws.
    m_clipboard(a.Text(2));
    const auto file = m_outbox->Write({"share", {{"handline", a.Text(0)}, {"subject", a.Text(1)}, {"text", a.Text(2)}}, {}});
    engine::Log::Info("Share: written to " + file.string());
    return Value();
  });
  AddStatic("shareImage", [this](const Args& a) {
    a.Expect(4);
    m_clipboard(a.Text(2));
    Outbox::Entry entry{"share-image", {{"title", a.Text(0)}, {"subject", a.Text(1)}, {"text", a.Text(2)}}, a.Text(3)};
    bool kept = false;
    // Caught so that the callback is still posted, ending in ";1" for a written entry and ";0" for
    // a failed one.
    try {
      engine::Log::Info("Share: image written to " + m_outbox->Write(entry).string());
      kept = true;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Share: the image cannot be shared: ") + e.what());
    }
    PostAnswer(m_answerObject, "ShareImageCallback", kept ? "SaveIntoGalleryActivity;1" : "SaveIntoGalleryActivity;0");
    return Value();
  });
}

}  // namespace native
