/*
 * Reads desktop facts from the root window's properties and turns X key symbols and modifier masks
 * into the toolkit's codes. X11WorkArea and X11SystemScale each fetch one property, keep a default
 * when it is absent or malformed, and free what Xlib returned. KeyFromSym and ShiftOf are pure
 * lookups.
 */
#include "klCommon.h"
#include "klX11Parts.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <map>
#include <string>

TRect X11WorkArea(Display* D, const TRect& Screen) {
  Atom Type;
  int Format;
  unsigned long Count = 0, After;
  unsigned char* Data = nullptr;
  TRect Area = Screen;
  // With only_if_exists set, no atom is created; None means no window manager published a work
  // area, so Screen stays.
  const Atom WorkArea = XInternAtom(D, "_NET_WORKAREA", True);
  if (WorkArea != None &&
      XGetWindowProperty(D, DefaultRootWindow(D), WorkArea, 0, 4, False, XA_CARDINAL, &Type, &Format, &Count,
                         &After, &Data) == Success && Data && Format == 32 && Count >= 4) {
    // Xlib hands format-32 data back as an array of C longs, even where long is 64 bits.
    const long* V = reinterpret_cast<const long*>(Data);
    const TRect Given{int(V[0]), int(V[1]), int(V[2]), int(V[3])};
    // An empty rectangle is ignored; any other is clipped to Screen.
    if (!Given.Empty()) Area = Given.Intersect(Screen);
  }
  if (Data) XFree(Data);
  return Area;
}

double X11SystemScale(Display* D) {
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  double Scale = 1.0;
  if (XGetWindowProperty(D, DefaultRootWindow(D), XA_RESOURCE_MANAGER, 0, 1 << 16, False, XA_STRING, &Type, &Format,
                         &Count, &After, &Data) == Success && Data) {
    std::string Db(reinterpret_cast<const char*>(Data), Count);
    size_t At = Db.find("Xft.dpi:");
    if (At != std::string::npos) {
      // Adding 8 skips "Xft.dpi:", and atof skips the whitespace after it; a value of 144 gives
      // 144 / 96 = 1.5.
      double Dpi = std::atof(Db.c_str() + At + 8);
      if (Dpi > 0) Scale = Dpi / 96.0;
    }
  }
  if (Data) XFree(Data);
  return Scale;
}

int KeyFromSym(KeySym S) {
  static const std::map<KeySym, int> Map = {
      {XK_BackSpace, vk::Back}, {XK_Tab, vk::Tab}, {XK_ISO_Left_Tab, vk::Tab}, {XK_Return, vk::Return},
      {XK_KP_Enter, vk::Return}, {XK_Escape, vk::Escape}, {XK_space, vk::Space}, {XK_Prior, vk::Prior},
      {XK_Next, vk::Next}, {XK_End, vk::End}, {XK_Home, vk::Home}, {XK_Left, vk::Left}, {XK_Up, vk::Up},
      {XK_Right, vk::Right}, {XK_Down, vk::Down}, {XK_Insert, vk::Insert}, {XK_Delete, vk::Delete},
      {XK_F1, vk::F1}, {XK_F10, vk::F10}};
  auto It = Map.find(S);
  if (It != Map.end()) return It->second;
  // Lowercase symbols give the uppercase code, so XK_a and XK_A both yield 'A'.
  if (S >= XK_a && S <= XK_z) return int('A' + (S - XK_a));
  if (S >= XK_A && S <= XK_Z) return int('A' + (S - XK_A));
  if (S >= XK_0 && S <= XK_9) return int('0' + (S - XK_0));
  return 0;
}

TShiftState ShiftOf(unsigned State) {
  // Mod1Mask is read as Alt, and the middle button is Button2.
  return ((State & ShiftMask) ? ssShift : 0) | ((State & ControlMask) ? ssCtrl : 0) | ((State & Mod1Mask) ? ssAlt : 0) |
         ((State & Button1Mask) ? ssLeft : 0) | ((State & Button3Mask) ? ssRight : 0) | ((State & Button2Mask) ? ssMiddle : 0);
}
