#pragma once
// Where the main window goes on its screen, and how large its client area is.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWindow;

namespace vadevuz {

// The top-left corner of `frame` (the window's outer rectangle at the position it wants) on a
// screen whose available area is `available`, both in logical pixels: the wanted position when
// the whole frame fits there; otherwise the frame is moved, never resized, so that it lies on
// the available area, as far as it fits; a frame larger than the area keeps its top-left corner
// in view at the area's left or top edge.
QPoint FramePosition(const QRect& frame, const QRect& available);

// The client size that makes the outer size `outer` (logical pixels at a scale of 1) with a
// frame of `device_margins` device pixels: the window manager draws its frame in device pixels
// at every scale, so the client area keeps one logical size at every scale.
QSize ClientSize(const QSize& outer, const QMargins& device_margins);

// The frame the window manager has put around `window`, in device pixels, as it announces it
// (_NET_FRAME_EXTENTS under X11); nothing where it says nothing.
std::optional<QMargins> AnnouncedFrameExtents(const QWindow& window);

}  // namespace vadevuz
