/*
 * Clamps a window's outer frame to a screen's available area, subtracts frame margins to get a
 * client size, and reads those margins from the X server. The functions share no state. The X
 * query waits for two replies, the atom's and then the property's.
 */
#include "ui/window_placement.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vadevuz {
namespace {

// The start of a frame's span [start, start + length) moved onto [first, first + room).
int PlaceSpan(int start, int length, int first, int room) {
  // The maximum comes last so that `first` wins when the span exceeds the room: with first 0 and
  // room 1920, length 800 at 1500 moves to 1120, while length 2000 gives -80, then 0.
  return std::max(first, std::min(start, first + room - length));
}

}  // namespace

QPoint FramePosition(const QRect& frame, const QRect& available) {
  return {PlaceSpan(frame.left(), frame.width(), available.left(), available.width()),
          PlaceSpan(frame.top(), frame.height(), available.top(), available.height())};
}

QSize ClientSize(const QSize& outer, const QMargins& device_margins) {
  // Margins larger than the outer size would otherwise leave a negative dimension.
  return outer.shrunkBy(device_margins).expandedTo(QSize(1, 1));
}

std::optional<QMargins> AnnouncedFrameExtents(const QWindow& window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  constexpr std::string_view kName = "_NET_FRAME_EXTENTS";
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, kName.size(), kName.data()),
                            nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), atom->atom,
                           XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  // The copy below reads exactly 16 bytes, so any other length or format is refused.
  if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 16)
    return std::nullopt;
  std::array<std::uint32_t, 4> extents{};  // left, right, top, bottom
  std::memcpy(extents.data(), xcb_get_property_value(property.get()), sizeof extents);
  // QMargins takes left, top, right, bottom, so the middle two values swap.
  return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                  static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

}  // namespace vadevuz
