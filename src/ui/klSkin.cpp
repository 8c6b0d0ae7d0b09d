/*
 * Loads the built-in skins from gzip-compressed resources, parses each into a colour table, and
 * tracks which one is active. Skins inflates and parses every resource once, on first use, into a
 * static vector. The active pointer and FindSkin's results point into that vector, which is not
 * changed afterwards. Parse reads key = value lines: a few settings keys, and role names matched
 * against kRoleNames. SkinColor reads from the active skin, or from the first skin when none is
 * active.
 */
#include "klSkin.h"

#include <zlib.h>

#include <cstdlib>

#include "klCommon.h"
#include "klResources.h"

namespace {

// Indexed by TSkinRole's value, so entries must stay in the enum's order; Parse looks keys up
// here.
constexpr std::array<std::string_view, kSkinRoleCount> kRoleNames = {
  "Window", "WindowText", "DisabledText", "Accent", "AccentText", "Surface", "SurfaceAlt", "FocusRing", "Shadow",
  "ButtonFace", "ButtonFaceHot", "ButtonFacePressed", "ButtonFaceDisabled", "ButtonBorder", "ButtonBorderDefault",
  "ButtonTextHot", "ButtonTextDisabled",
  "EditBackground", "EditBorder", "EditBorderFocused", "EditText", "Selection", "SelectionText",
  "ListBackground", "ListBorder", "ListText", "ListHot", "ListSelection", "ListSelectionText",
  "MenuBackground", "MenuBorder", "MenuText", "MenuHot", "MenuHotText", "MenuDisabledText", "MenuSeparator", "MenuCheck",
  "DialogBackground", "CaptionBackground", "CaptionText", "CaptionBorder",
  "IconWarning", "IconInformation", "IconConfirmation", "IconError", "IconGlyph",
  "SliderBorder", "SliderBackground", "SliderText", "SliderRandom", "SliderValue",
  "scPanel", "scCategoryPanelGroup", "scGenericBackground", "scHintGradientBase", "scBorder",
  "scCategoryButtonsGradientBase", "sfButtonTextNormal", "sfButtonTextPressed",
  "clWindowFrame", "clWindow", "clWindowText", "clActiveCaption", "clMoneyGreen", "clSilver", "clBtnFace", "clBlack", "clWhite",
};

// The resources in index order (the settings' skin numbers).
constexpr const char* kSkinResources[] = {"skins/Carbon.skin", "skins/Amakrits.skin", "skins/Light.skin",
                                          "skins/Luna.skin", "skins/Smokey.skin"};

// Strips spaces, tabs and carriage returns from both ends; input that is all blanks gives an empty
// string.
std::string Trim(const std::string& S) {
  size_t B = S.find_first_not_of(" \t\r"), E = S.find_last_not_of(" \t\r");
  return B == std::string::npos ? "" : S.substr(B, E - B + 1);
}

// Reads three or four decimal numbers from 0 to 255, separated by commas or spaces, as red, green,
// blue and an optional alpha that defaults to 255. Example: "10, 20,30" gives RGBA(10, 20, 30,
// 255). "10,20" fails for too few numbers, and any text left after the fourth number fails.
bool ParseColor(const std::string& V, TColor& Out) {
  int C[4] = {0, 0, 0, 255}, N = 0;
  size_t I = 0;
  while (I < V.size() && N < 4) {
    char* End;
    long X = std::strtol(V.c_str() + I, &End, 10);
    if (End == V.c_str() + I || X < 0 || X > 255) return false;
    C[N++] = int(X);
    I = size_t(End - V.c_str());
    while (I < V.size() && (V[I] == ',' || V[I] == ' ')) ++I;
  }
  if (N < 3 || I < V.size()) return false;
  Out = RGBA(C[0], C[1], C[2], C[3]);
  return true;
}

// Appends the output one 16 KB chunk at a time while inflate returns Z_OK. Any other ending than a
// clean stream end, such as truncated data, throws.
std::string Inflate(const uint8_t* Data, size_t Size) {
  z_stream Z{};
  // 16 + window bits: the data is in gzip form, as the build compresses it.
  if (inflateInit2(&Z, 16 + MAX_WBITS) != Z_OK) throw EklError("The skin data cannot be unpacked.");
  Z.next_in = const_cast<Bytef*>(Data);
  Z.avail_in = uInt(Size);
  std::string Out;
  char Buf[16384];
  int Rc;
  do {
    Z.next_out = reinterpret_cast<Bytef*>(Buf);
    Z.avail_out = sizeof Buf;
    Rc = inflate(&Z, Z_NO_FLUSH);
    Out.append(Buf, sizeof Buf - Z.avail_out);
  } while (Rc == Z_OK);
  inflateEnd(&Z);
  if (Rc != Z_STREAM_END) throw EklError("The skin data is damaged.");
  return Out;
}

const TSkin* GActive = nullptr;

}  // namespace

std::string_view SkinRoleName(TSkinRole Role) { return kRoleNames[size_t(Role)]; }

TSkin TSkin::Parse(const std::string& Text) {
  TSkin S;
  std::array<bool, kSkinRoleCount> Seen{};
  size_t Pos = 0;
  int LineNo = 0;
  // Loops one step past the end so that a last line without a newline is still read; setting Pos
  // to size+1 ends the loop.
  while (Pos <= Text.size()) {
    size_t End = Text.find('\n', Pos);
    std::string Line = Trim(Text.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos));
    Pos = End == std::string::npos ? Text.size() + 1 : End + 1;
    ++LineNo;
    // Blank lines and # comments are skipped but still counted, so error messages name the file's
    // own line numbers.
    if (Line.empty() || Line[0] == '#') continue;
    size_t Eq = Line.find('=');
    if (Eq == std::string::npos) throw EklError("Skin line " + std::to_string(LineNo) + " has no \"=\".");
    std::string Key = Trim(Line.substr(0, Eq)), Value = Trim(Line.substr(Eq + 1));
    if (Key == "name") { S.FName = Value; continue; }
    if (Key == "caption") { S.FCaption = Value; continue; }
    // A non-numeric index reads as 0.
    if (Key == "index") { S.FIndex = std::atoi(Value.c_str()); continue; }
    if (Key == "dark") { S.FDark = Value == "yes"; continue; }
    // Linear search by role name; a key that matches no role throws, and a role given twice keeps
    // the later colour.
    size_t R = 0;
    while (R < kRoleNames.size() && kRoleNames[R] != Key) ++R;
    if (R == kRoleNames.size()) throw EklError("Skin line " + std::to_string(LineNo) + ": unknown role \"" + Key + "\".");
    if (!ParseColor(Value, S.FColors[R]))
      throw EklError("Skin line " + std::to_string(LineNo) + ": bad colour \"" + Value + "\".");
    Seen[R] = true;
  }
  if (S.FName.empty()) throw EklError("The skin has no name.");
  // Every role must be given; the first missing one, in enum order, is reported.
  for (size_t R = 0; R < Seen.size(); ++R)
    if (!Seen[R]) throw EklError("The skin \"" + S.FName + "\" has no colour for \"" + std::string(kRoleNames[R]) + "\".");
  if (S.FCaption.empty()) S.FCaption = S.FName;
  return S;
}

const std::vector<TSkin>& Skins() {
  // Built once by a static initialiser. If a resource is missing or damaged, the exception
  // propagates and the language runs the initialiser again on the next call.
  static const std::vector<TSkin> All = [] {
    std::vector<TSkin> V;
    for (const char* Name : kSkinResources) {
      const klResource* R = klFindResource(Name);
      if (!R) throw EklError(std::string("The skin resource ") + Name + " is missing.");
      V.push_back(TSkin::Parse(Inflate(R->Data, R->Size)));
    }
    return V;
  }();
  return All;
}

const TSkin* FindSkin(const std::string& Name) {
  for (const TSkin& S : Skins())
    if (S.Name() == Name || S.Caption() == Name) return &S;
  return nullptr;
}

void ActivateSkin(const std::string& Name) {
  const TSkin* S = FindSkin(Name);
  if (!S) throw EklError("There is no skin \"" + Name + "\".");
  GActive = S;
}

void DeactivateSkin() { GActive = nullptr; }
bool IsSkinActive() { return GActive != nullptr; }
std::string ActiveSkinName() { return GActive ? GActive->Name() : std::string(); }
// With no active skin, this loads the skins if needed and uses the one at index 0.
const TSkin& CurrentSkin() { return GActive ? *GActive : Skins()[0]; }
TColor SkinColor(TSkinRole Role) { return CurrentSkin().Color(Role); }
