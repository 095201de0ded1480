#include "gfx/frame_buffer.hpp"
namespace kivo {
void ClearFrame(FrameBuffer& frame) { frame.pixels.fill(0); }
void PutPixel(FrameBuffer&, int, int, std::uint8_t) {}
void Blit(FrameBuffer&, int, int, const std::uint8_t*, int, int) {}
}  // namespace kivo
