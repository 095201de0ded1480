// The juggler's figure and hands, drawn behind the balls when asked for:
// lines, filled ellipses and bands of the picture, in pixels.
#pragma once

#include <cstdint>

#include "gfx/frame_buffer.hpp"
#include "gfx/scene.hpp"

namespace kivo {

// The figure's colours, from the default palette: a peach skin and a dark
// blue shirt, both well apart from the balls' blue, red, green and white.
inline constexpr std::uint8_t kSkinColour = 66;
inline constexpr std::uint8_t kShirtColour = 126;
inline constexpr std::uint8_t kHairColour = 6;

// A line of the given width (1 to 4 pixels) from a to b; pixels outside the
// frame are dropped, and ends far outside it are pulled in along the line.
void DrawThickLine(FrameBuffer& frame, ScreenPoint a, ScreenPoint b, int width, std::uint8_t colour);

// A filled ellipse around (cx, cy) with the half axes rx and ry.
void FillEllipse(FrameBuffer& frame, int cx, int cy, int rx, int ry, std::uint8_t colour);

// A band whose rows run from top to bottom, its left and right edges moving
// evenly from (topLeft, topRight) to (bottomLeft, bottomRight).
void FillBand(FrameBuffer& frame, int top, int bottom, int topLeft, int topRight, int bottomLeft,
              int bottomRight, std::uint8_t colour);

// A hand cupped under the balls whose sprite boxes start at the columns
// `leftBox` to `rightBox`, on the sprite row `boxRow`: the ball sits in it.
void DrawHand(FrameBuffer& frame, int leftBox, int rightBox, int boxRow);

}  // namespace kivo
