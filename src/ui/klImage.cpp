/*
 * Implements the TImage pixel buffer, a row-major vector of FW × FH TColor values, with cropping,
 * alpha-weighted reduction and the cutting of glyphs from strips. PNG data comes in through
 * DecodePng, either straight from memory, from LoadPng's file bytes, or from FromResource, which
 * caches what it decodes. It goes out through EncodePng and SavePng. Conversion between stb's R,
 * G, B, A byte order and packed TColor happens at both ends, and every failure is raised as
 * EklError.
 */
#include "klImage.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "klCommon.h"
#include "klResources.h"
#include "klStb.h"

// Per-channel interpolation rounded to nearest, alpha included; T of 0 gives A. Mixing channel 0
// with 255 at T = 128 gives (255 * 128 + 127) / 255 = 128.
TColor MixColor(TColor A, TColor B, int T) {
  auto Mix = [T](int X, int Y) { return (X * (255 - T) + Y * T + 127) / 255; };
  return RGBA(Mix(ColorR(A), ColorR(B)), Mix(ColorG(A), ColorG(B)), Mix(ColorB(A), ColorB(B)),
              Mix(ColorA(A), ColorA(B)));
}

TImage::TImage(int W, int H, TColor Fill) { Resize(W, H, Fill); }

// Negative sizes become 0, and every pixel is refilled, so the previous content is discarded even
// when the size is unchanged.
void TImage::Resize(int W, int H, TColor Fill) {
  FW = std::max(W, 0);
  FH = std::max(H, 0);
  FPixels.assign(size_t(FW) * size_t(FH), Fill);
}

void TImage::Fill(TColor C) { std::fill(FPixels.begin(), FPixels.end(), C); }

// Only the overlap with the picture is copied, shifted by the offset of R; R = {-2, 0, 4, 1}
// copies source columns 0..1 into output columns 2..3 and leaves 0..1 transparent.
TImage TImage::Crop(const TRect& R) const {
  TImage Out(R.W, R.H, 0);
  TRect Src = R.Intersect({0, 0, FW, FH});
  for (int Y = Src.Y; Y < Src.Bottom(); ++Y)
    std::copy(Row(Y) + Src.X, Row(Y) + Src.Right(), Out.Row(Y - R.Y) + (Src.X - R.X));
  return Out;
}

TImage TImage::Reduce(int Factor) const {
  if (Factor <= 1) return *this;
  // The output size rounds down, so leftover right and bottom pixels are dropped: 33 × 33 reduced
  // by 2 gives 16 × 16.
  TImage Out(FW / Factor, FH / Factor);
  const int N = Factor * Factor;
  for (int Y = 0; Y < Out.FH; ++Y)
    for (int X = 0; X < Out.FW; ++X) {
      // Colour weighted by alpha, so transparent pixels lend no colour to the edges.
      uint64_t A = 0, R = 0, G = 0, B = 0;
      for (int J = 0; J < Factor; ++J)
        for (int I = 0; I < Factor; ++I) {
          TColor C = Pixel(X * Factor + I, Y * Factor + J);
          uint64_t CA = uint64_t(ColorA(C));
          A += CA;
          R += CA * uint64_t(ColorR(C));
          G += CA * uint64_t(ColorG(C));
          B += CA * uint64_t(ColorB(C));
        }
      // A fully transparent block would divide by zero; it becomes transparent black instead.
      if (A == 0) { Out.SetPixel(X, Y, 0); continue; }
      // Colour is the alpha-weighted mean and alpha the plain mean over all N pixels: with Factor
      // 2, one opaque red pixel among three transparent ones gives pure red at alpha (255 + 2) / 4
      // = 64.
      Out.SetPixel(X, Y, RGBA(int((R + A / 2) / A), int((G + A / 2) / A), int((B + A / 2) / A),
                              int((A + uint64_t(N) / 2) / uint64_t(N))));
    }
  return Out;
}

TImage TImage::StripGlyph(int N, int Count) const {
  if (Count <= 0) return {};
  // Height rounds down: a 64-pixel strip of 4 gives 16-pixel glyphs, glyph N starting at N * 16;
  // an N outside the strip crops to a transparent image.
  int H = FH / Count;
  return Crop({0, N * H, FW, H});
}

TImage TImage::DecodePng(const uint8_t* Data, size_t Size) {
  int W = 0, H = 0, Channels = 0;
  // Four channels are requested whatever the file holds, so the buffer is always R, G, B, A bytes.
  uint8_t* Pixels = stbi_load_from_memory(Data, int(Size), &W, &H, &Channels, 4);
  if (!Pixels) throw EklError(std::string("Image data cannot be read: ") + stbi_failure_reason());
  TImage Out(W, H);
  for (size_t I = 0; I < size_t(W) * size_t(H); ++I) {
    const uint8_t* P = Pixels + I * 4;
    Out.FPixels[I] = RGBA(P[0], P[1], P[2], P[3]);
  }
  stbi_image_free(Pixels);
  return Out;
}

// The mutex guards the map across threads; the caller gets its own copy of the cached image, and a
// missing or undecodable resource throws before anything is stored, so a later call tries again.
TImage TImage::FromResource(const char* Name) {
  // Built-in pictures never change: each is decoded once per process, not at every editor open.
  static std::mutex Lock;
  // The transparent comparator lets find take a string_view without building a std::string.
  static std::map<std::string, TImage, std::less<>> Decoded;
  std::lock_guard<std::mutex> Guard(Lock);
  auto It = Decoded.find(std::string_view(Name));
  if (It != Decoded.end()) return It->second;
  const klResource* R = klFindResource(Name);
  if (!R) throw EklError(std::string("The resource ") + Name + " is missing.");
  return Decoded.emplace(Name, DecodePng(R->Data, R->Size)).first->second;
}

TImage TImage::LoadPng(const std::string& Path) {
  FILE* F = std::fopen(Path.c_str(), "rb");
  if (!F) throw EklError("The file \"" + Path + "\" cannot be opened.");
  std::vector<uint8_t> Bytes;
  uint8_t Buf[65536];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) Bytes.insert(Bytes.end(), Buf, Buf + N);
  std::fclose(F);
  return DecodePng(Bytes.data(), Bytes.size());
}

// Unpacks to the R, G, B, A byte order stb_image_write expects, rows Width * 4 bytes apart.
static std::vector<uint8_t> ToRgba(const TImage& Img) {
  std::vector<uint8_t> Rgba(size_t(Img.Width()) * size_t(Img.Height()) * 4);
  for (int Y = 0; Y < Img.Height(); ++Y)
    for (int X = 0; X < Img.Width(); ++X) {
      TColor C = Img.Pixel(X, Y);
      uint8_t* P = &Rgba[(size_t(Y) * size_t(Img.Width()) + size_t(X)) * 4];
      P[0] = uint8_t(ColorR(C)); P[1] = uint8_t(ColorG(C)); P[2] = uint8_t(ColorB(C)); P[3] = uint8_t(ColorA(C));
    }
  return Rgba;
}

std::vector<uint8_t> TImage::EncodePng() const {
  std::vector<uint8_t> Out;
  std::vector<uint8_t> Rgba = ToRgba(*this);
  // stb hands the PNG over in chunks and the callback appends each to Out; when encoding fails Out
  // stays empty.
  stbi_write_png_to_func(
      [](void* Ctx, void* Data, int Size) {
        auto* V = static_cast<std::vector<uint8_t>*>(Ctx);
        V->insert(V->end(), static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
      },
      &Out, FW, FH, 4, Rgba.data(), FW * 4);
  return Out;
}

void TImage::SavePng(const std::string& Path) const {
  std::vector<uint8_t> Png = EncodePng();
  FILE* F = std::fopen(Path.c_str(), "wb");
  // Ok is false when the file cannot be opened or is written short; the fclose result counts as
  // well, since buffered bytes are flushed there.
  bool Ok = F && std::fwrite(Png.data(), 1, Png.size(), F) == Png.size();
  if (F && std::fclose(F) != 0) Ok = false;
  // An empty encoding is treated as a failed write.
  if (!Ok || Png.empty()) throw EklError("The file \"" + Path + "\" cannot be written.");
}
