/*
 * Holds glyph strips that arrive either as one picture or in the packed .glyphs form, and hands
 * out single glyphs. Each glyph is cut out or unpacked on first request and then kept. Every
 * TStitchedImage points at a shared TState, so its copies share the glyph cache, the lock and the
 * larger variant. GlyphImage fills the cache under the lock. Strip assembles a whole picture from
 * those glyphs when only packed data exists. DrawGlyph loads the twice-size strip once, on the
 * first paint at a scale other than 1, and otherwise draws the ordinary glyph.
 */
#include "klStitchedImageList.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "klCanvas.h"
#include "klCommon.h"
#include "klResources.h"

namespace {
// The .glyphs form: "KLGLYPHS", then little-endian 32-bit glyph width, height and count, count + 1
// offsets into the data after the table, and each glyph's pixels (bytes B, G, R, A, row by row)
// zlib-compressed on their own.
constexpr char kMagic[8] = {'K', 'L', 'G', 'L', 'Y', 'P', 'H', 'S'};

// Reads the least significant byte first, so the result does not depend on the machine's byte
// order: bytes 01 02 00 00 give 513.
uint32_t Le32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
}  // namespace

// W, H, Packed and Offsets are set by a constructor and only read afterwards; Lock guards the
// Glyphs cache and Whole.
struct TStitchedImage::TState {
  std::mutex Lock;
  int W = 0, H = 0;
  TImage Whole;  // the strip, when it came in one picture or once assembled
  // The bytes are not copied: the data given to the constructor must stay alive as long as any
  // copy of the image.
  const uint8_t* Packed = nullptr;
  std::vector<uint32_t> Offsets;  // into Packed, per glyph and one past the last
  std::vector<TImage> Glyphs;     // sized once: references to them stay valid
  std::string LargerResource;
  // Makes the load of the larger strip run once, whether it succeeds or not.
  std::once_flag LargerOnce;
  std::unique_ptr<TStitchedImage> Larger;  // null until a zoomed paint, or when it cannot be read
};

TStitchedImage::TStitchedImage(std::string Name, TImage Strip, int Count)
    : DisplayName(std::move(Name)), GlyphCount(Count), F(std::make_shared<TState>()) {
  F->W = Strip.Width();
  // Integer division: a 32 wide, 64 high strip of 2 glyphs gives 32 by 32 glyphs, and a count of 0
  // or less gives height 0.
  F->H = Count > 0 ? Strip.Height() / Count : 0;
  F->Whole = std::move(Strip);
  F->Glyphs.resize(size_t(std::max(Count, 0)));
}

TStitchedImage::TStitchedImage(std::string Name, const uint8_t* Data, size_t Size)
    : DisplayName(std::move(Name)), F(std::make_shared<TState>()) {
  const auto Damaged = [] { return EklError("The glyph data is damaged."); };
  constexpr size_t kHead = sizeof kMagic + 12;
  // The header is the 8-byte magic followed by three 32-bit fields, 20 bytes in all.
  if (Size < kHead || std::memcmp(Data, kMagic, sizeof kMagic) != 0) throw Damaged();
  F->W = int(Le32(Data + 8));
  F->H = int(Le32(Data + 12));
  const uint32_t Count = Le32(Data + 16);
  // The whole offset table must fit: 201 glyphs need 20 + 202 * 4 = 828 bytes before any pixel
  // data.
  if (F->W <= 0 || F->H <= 0 || F->W > 4096 || F->H > 4096 || Count == 0 || Count > 100000 ||
      Size < kHead + (size_t(Count) + 1) * 4)
    throw Damaged();
  const uint8_t* Table = Data + kHead;
  const size_t Base = kHead + (size_t(Count) + 1) * 4;
  for (uint32_t I = 0; I <= Count; ++I) {
    const uint32_t At = Le32(Table + 4 * I);
    // Offsets count from the end of the table; each must lie inside the data and none may fall
    // below the previous one, so To - From in GlyphImage never wraps.
    if (Base + At > Size || (I > 0 && At < F->Offsets.back())) throw Damaged();
    F->Offsets.push_back(At);
  }
  F->Packed = Data + Base;
  GlyphCount = int(Count);
  F->Glyphs.resize(Count);
}

int TStitchedImage::GlyphWidth() const { return F->W; }
int TStitchedImage::GlyphHeight() const { return F->H; }

const TImage& TStitchedImage::GlyphImage(int N) const {
  static const TImage None;
  if (F->Glyphs.empty()) return None;
  // Out-of-range indices are clamped: 250 on a strip of 201 glyphs gives glyph 200, and a negative
  // one gives glyph 0.
  N = std::clamp(N, 0, GlyphCount - 1);
  std::lock_guard<std::mutex> Guard(F->Lock);
  TImage& G = F->Glyphs[size_t(N)];
  // A glyph already unpacked is returned at once; with a zero size the empty entry is returned as
  // it stands.
  if (!G.Empty() || F->W <= 0 || F->H <= 0) return G;
  if (!F->Packed) {
    G = F->Whole.StripGlyph(N, GlyphCount);
    return G;
  }
  TImage Out(F->W, F->H);
  uLongf Length = uLongf(size_t(F->W) * size_t(F->H) * sizeof(TColor));
  const uint32_t From = F->Offsets[size_t(N)], To = F->Offsets[size_t(N) + 1];
  // Rejects both a zlib failure and a result of the wrong length: a 64 by 64 glyph must come out
  // as exactly 16384 bytes. After a throw the cache entry stays empty, so the next call tries
  // again.
  if (uncompress(reinterpret_cast<Bytef*>(Out.Data()), &Length, F->Packed + From, uLong(To - From)) != Z_OK ||
      Length != uLongf(size_t(F->W) * size_t(F->H) * sizeof(TColor)))
    throw EklError("The glyph data is damaged.");
  // The stored B, G, R, A bytes are used as they are on little-endian machines and repacked
  // through RGBA on others.
  if constexpr (std::endian::native != std::endian::little)
    for (int Y = 0; Y < F->H; ++Y)
      for (TColor* P = Out.Row(Y); P != Out.Row(Y) + F->W; ++P) {
        const uint8_t* B = reinterpret_cast<const uint8_t*>(P);
        *P = RGBA(B[2], B[1], B[0], B[3]);
      }
  G = std::move(Out);
  return G;
}

const TImage& TStitchedImage::Strip() const {
  {
    // The lock is held only for this check: GlyphImage below takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> Guard(F->Lock);
    if (!F->Whole.Empty() || !F->Packed) return F->Whole;
  }
  TImage Whole(F->W, F->H * GlyphCount);
  for (int N = 0; N < GlyphCount; ++N) {
    const TImage& G = GlyphImage(N);
    for (int Y = 0; Y < F->H; ++Y) std::copy(G.Row(Y), G.Row(Y) + F->W, Whole.Row(N * F->H + Y));
  }
  std::lock_guard<std::mutex> Guard(F->Lock);
  // Another thread may have assembled the strip meanwhile; only the first result is kept, so
  // references already handed out stay valid.
  if (F->Whole.Empty()) F->Whole = std::move(Whole);
  return F->Whole;
}

void TStitchedImage::SetLarger(std::string Resource) { F->LargerResource = std::move(Resource); }

void TStitchedImage::DrawGlyph(TCanvas& C, int N, int X, int Y) const {
  const int W = GlyphWidth(), H = GlyphHeight();
  // The larger strip is tried only when the canvas is scaled and a resource was named.
  if (C.Scale() != 1.0 && !F->LargerResource.empty()) {
    std::call_once(F->LargerOnce, [this] {
      try {
        const std::string& Name = F->LargerResource;
        if (Name.ends_with(".glyphs")) {
          // A missing .glyphs resource leaves Larger null, and so does any exception from reading
          // either form.
          if (const klResource* R = klFindResource(Name.c_str()))
            F->Larger = std::make_unique<TStitchedImage>(DisplayName, R->Data, R->Size);
        } else {
          F->Larger = std::make_unique<TStitchedImage>(DisplayName, TImage::FromResource(Name.c_str()), GlyphCount);
        }
      } catch (const std::exception&) {
        // Without it the glyph is enlarged: softer, never missing.
      }
    });
    const TStitchedImage* L = F->Larger.get();
    // The larger strip is used only when it matches exactly: same count and twice the size, e.g.
    // 96 by 96 glyphs for 48 by 48 ones. Anything else falls back to the ordinary glyph.
    if (L && L->GlyphCount == GlyphCount && L->GlyphWidth() == 2 * W && L->GlyphHeight() == 2 * H) {
      C.DrawImage(L->GlyphImage(N), TRect{0, 0, 2 * W, 2 * H}, TRect{X, Y, W, H});
      return;
    }
  }
  C.DrawImage(GlyphImage(N), X, Y);
}

void TStitchedImageList::Add(const std::string& DisplayName, TImage Strip, int GlyphCount) {
  FItems.emplace_back(DisplayName, std::move(Strip), GlyphCount);
}

void TStitchedImageList::Add(TStitchedImage Image) { FItems.push_back(std::move(Image)); }

const TStitchedImage* TStitchedImageList::Item(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return &FItems[size_t(Index)];
}

const TStitchedImageList& EditorStitchedImages() {
  // Built on the first call. If a resource is missing, the exception leaves the static
  // uninitialised, and the next call tries again.
  static const TStitchedImageList List = [] {
    TStitchedImageList L;
    // The knobs of 201 positions are stored glyph by glyph; the small strips as pictures.
    for (const char* Name : {"Dial200", "Dial200_Center"}) {
      const std::string File = std::string("artwork/") + Name + ".glyphs";
      const klResource* R = klFindResource(File.c_str());
      if (!R) throw EklError("The resource " + File + " is missing.");
      TStitchedImage Image(Name, R->Data, R->Size);
      Image.SetLarger(std::string("artwork/") + Name + "@2x.glyphs");
      L.Add(std::move(Image));
    }
    const struct {
      const char* Name;
      int Glyphs;
    } Small[] = {{"Dial5", 5}, {"Switch", 2}};
    // The small strips are PNG pictures whose glyph counts come from this table; their order after
    // the two knobs fixes their indices in the list.
    for (auto S : Small) {
      const std::string File = std::string("artwork/") + S.Name;
      TStitchedImage Image(S.Name, TImage::FromResource((File + ".png").c_str()), S.Glyphs);
      Image.SetLarger(File + "@2x.png");
      L.Add(std::move(Image));
    }
    return L;
  }();
  return List;
}
