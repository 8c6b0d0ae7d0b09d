/*
 * Counts the pixels of one colour inside a rectangle of a captured picture, and writes the picture
 * as an 8-bit RGB PNG through stb_image_write when that header is present; without the header
 * SavePng returns false.
 */
#include "klTestScreen.h"

#if __has_include(<stb/stb_image_write.h>)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop
#define KL_HAVE_PNG 1
#endif

int TScreenPicture::Count(uint32_t Colour, const TScreenRect& R) const {
  int N = 0;
  // Rows and columns below zero or past the picture's size are skipped, so a rectangle hanging off
  // an edge counts only its overlap with the picture.
  for (int Y = R.Y; Y < R.Y + R.H && Y < H; ++Y)
    for (int X = R.X; X < R.X + R.W && X < W; ++X)
      if (X >= 0 && Y >= 0 && At(X, Y) == Colour) ++N;
  return N;
}

bool TScreenPicture::SavePng(const std::string& Path) const {
#if defined(KL_HAVE_PNG)
  std::vector<unsigned char> Rgb;
  Rgb.reserve(Pixels.size() * 3);
  for (uint32_t P : Pixels) {
    Rgb.push_back(static_cast<unsigned char>(P >> 16));
    Rgb.push_back(static_cast<unsigned char>(P >> 8));
    Rgb.push_back(static_cast<unsigned char>(P));
  }
  return W > 0 && H > 0 && stbi_write_png(Path.c_str(), W, H, 3, Rgb.data(), W * 3) != 0;
#else
  (void)Path;
  return false;
#endif
}
