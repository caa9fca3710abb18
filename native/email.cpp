/*
 * Turns the Send call into a "mail" entry for the outbox, with the optional fifth argument as its
 * attachment; the activity argument adds nothing to the entry.
 */
#include "engine/log.h"
#include "native/desktop_modules.h"

namespace native {

EmailModule::EmailModule(std::shared_ptr<Outbox> outbox) : Module(classes::kEmail), m_outbox(std::move(outbox)) {
  AddStatic("Send", [this](const Args& a) {
    a.Expect(4, 5);
    a.At(0, ValueType::Activity);
    Outbox::Entry mail{"mail", {{"title", a.Text(1)}, {"email", a.Text(2)}, {"message", a.Text(3)}}, {}};
    if (a.size() == 5) mail.attachment = a.Text(4);
    engine::Log::Info("Email: written to " + m_outbox->Write(mail).string());
    return Value();
  });
}

}  // namespace native
