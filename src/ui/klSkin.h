// The five skins: colour tables looked up by skin name and by colour role. The active skin is
// process-wide, as the skin setting is.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "klGeometry.h"

// Colour roles. The toolkit's own first, then the names other parts of the plug-in ask for.
enum class TSkinRole {
  Window, WindowText, DisabledText, Accent, AccentText, Surface, SurfaceAlt, FocusRing, Shadow,
  ButtonFace, ButtonFaceHot, ButtonFacePressed, ButtonFaceDisabled, ButtonBorder, ButtonBorderDefault,
  ButtonTextHot, ButtonTextDisabled,
  EditBackground, EditBorder, EditBorderFocused, EditText, Selection, SelectionText,
  ListBackground, ListBorder, ListText, ListHot, ListSelection, ListSelectionText,
  MenuBackground, MenuBorder, MenuText, MenuHot, MenuHotText, MenuDisabledText, MenuSeparator, MenuCheck,
  DialogBackground, CaptionBackground, CaptionText, CaptionBorder,
  IconWarning, IconInformation, IconConfirmation, IconError, IconGlyph,
  SliderBorder, SliderBackground, SliderText, SliderRandom, SliderValue,
  scPanel, scCategoryPanelGroup, scGenericBackground, scHintGradientBase, scBorder,
  scCategoryButtonsGradientBase, sfButtonTextNormal, sfButtonTextPressed,
  clWindowFrame, clWindow, clWindowText, clActiveCaption, clMoneyGreen, clSilver, clBtnFace, clBlack, clWhite,
  Count
};
constexpr int kSkinRoleCount = int(TSkinRole::Count);
// The role's name as skin files spell it.
std::string_view SkinRoleName(TSkinRole Role);

class TSkin {
public:
  // Parses a skin definition; throws EklError naming the first bad or missing line.
  static TSkin Parse(const std::string& Text);
  const std::string& Name() const { return FName; }        // "Amakrits"
  const std::string& Caption() const { return FCaption; }  // "Dark"
  int Index() const { return FIndex; }
  bool IsDark() const { return FDark; }
  TColor Color(TSkinRole Role) const { return FColors[size_t(Role)]; }

private:
  std::string FName, FCaption;
  int FIndex = 0;
  bool FDark = false;
  std::array<TColor, kSkinRoleCount> FColors{};
};

// [ui] The five built-in skins in index order, inflated from the library's resources on first use.
const std::vector<TSkin>& Skins();
// [ui] By name ("Smokey Quartz Kamri") or menu caption ("Smokey"); null when there is none.
const TSkin* FindSkin(const std::string& Name);
// [ui] Activates a skin by name; throws EklError for an unknown name and keeps the old one.
void ActivateSkin(const std::string& Name);
// [ui] Deactivates any skin (the toolkit then draws with Carbon's colours).
void DeactivateSkin();
// [ui]
bool IsSkinActive();
// [ui] "" when none is active.
std::string ActiveSkinName();
// [ui] The active skin's colour of a role, or Carbon's when none is active.
TColor SkinColor(TSkinRole Role);
// [ui] The skin the toolkit draws with: the active one, else Carbon.
const TSkin& CurrentSkin();
