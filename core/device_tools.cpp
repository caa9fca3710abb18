/*
 * Decides whether the device counts as a tablet from its physical diagonal, pixels over dots per
 * inch. A chosen desktop device lives in a slot of the engine world; it supplies the window size
 * while no graphics exist, and its diagonal sets the dpi. It has to be set before IsTablet first
 * runs, because that result is cached.
 */
#include "core/device_tools.h"

#include <cmath>

#include "engine/app.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/slots.h"

namespace core {

namespace {
std::optional<DesktopDevice>& Device() {
  struct Slot {
    std::optional<DesktopDevice> device;
  };
  return engine::World().Get<Slot>().device;
}
}  // namespace

float DeviceTools::Diagonal(float widthPixels, float heightPixels, float dpi) {
  const float w = widthPixels / dpi, h = heightPixels / dpi;
  return std::sqrt(w * w + h * h);
}

bool DeviceTools::IsTablet() {
  // The lowest float marks "not computed"; a real diagonal is not negative.
  if (m_diagonale == std::numeric_limits<float>::lowest())
    m_diagonale = Diagonal(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()), ScreenDpi());
  return m_diagonale >= kTabletDiagonal;
}

DesktopDevice DeviceTools::Phone() { return {"phone", 540, 960, 5.5f}; }
DesktopDevice DeviceTools::Tablet() { return {"tablet", 900, 1200, 9.7f}; }

std::optional<DesktopDevice> DeviceTools::DeviceFromOptions(const engine::AppOptions& options) {
  std::optional<DesktopDevice> device;
  for (const auto& entry : options.extra) {
    if (entry == "tablet") device = Tablet();
    else if (entry == "phone") device = Phone();
  }
  return device;
}

void DeviceTools::SetDesktopDevice(std::optional<DesktopDevice> device) { Device() = std::move(device); }
const std::optional<DesktopDevice>& DeviceTools::desktopDevice() { return Device(); }

int DeviceTools::ScreenWidth() {
  if (!engine::Graphics::Current() && Device()) return Device()->width;
  return engine::Screen::width();
}

int DeviceTools::ScreenHeight() {
  if (!engine::Graphics::Current() && Device()) return Device()->height;
  return engine::Screen::height();
}

float DeviceTools::ScreenDpi() {
  if (const auto& d = Device(); d && d->diagonal > 0) {
    const float w = static_cast<float>(ScreenWidth()), h = static_cast<float>(ScreenHeight());
    // Works back from the diagonal: 900 x 1200 pixels make 1500, and over 9.7 inches about 155
    // dpi. Diagonal() then returns 9.7 again whatever the window's size.
    return std::sqrt(w * w + h * h) / d->diagonal;
  }
  return engine::Screen::dpi();
}

}  // namespace core
