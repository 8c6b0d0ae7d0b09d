/*
 * Turns a "Name=Value" argument into a parameter index, a checked value and the normalised float
 * the host sends. The name must exactly match one of the plug-in's parameter names. The value must
 * parse fully as a finite number inside the range the plug-in reports.
 */
#include "klParamAssignment.h"

#include <charconv>
#include <cmath>

#include "klTestHost.h"

namespace {

std::string Trim(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return "";
  // Only spaces and tabs are trimmed, and text made only of them becomes empty.
  return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

std::string NumberText(double V) {
  char Buf[32];
  // to_chars without a format gives the shortest text that reads back as the same double.
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

double ParseValue(const std::string& Name, const std::string& Text) {
  // from_chars does not accept a leading '+', so it is dropped. A lone "+" is kept and fails
  // below.
  const std::string T = (Text.size() > 1 && Text[0] == '+') ? Text.substr(1) : Text;
  double V = 0;
  const char* End = T.data() + T.size();
  const auto R = std::from_chars(T.data(), End, V);
  // from_chars accepts "inf" and "nan", which the isfinite check rejects. Trailing characters are
  // rejected by the ptr test.
  if (T.empty() || R.ec != std::errc() || R.ptr != End || !std::isfinite(V))
    throw EParamError("the value '" + Text + "' for parameter \"" + Name + "\" is not a number");
  return V;
}

int FindParameter(TTestHost& Host, const std::string& Name) {
  for (int i = 0; i < Host.Effect()->numParams; ++i)
    if (Host.ParamName(i) == Name) return i;
  throw EParamError("the plug-in has no parameter named \"" + Name + "\" (see --info for the list)");
}

}  // namespace

TParamAssignment ResolveParamAssignment(TTestHost& Host, const std::string& Text) {
  const size_t Eq = Text.find('=');
  if (Eq == std::string::npos) throw EParamError("'" + Text + "' is not of the form \"Name=Value\"");
  const std::string Name = Trim(Text.substr(0, Eq));
  TParamAssignment A;
  // The name is looked up before the value is parsed, so an unknown name is reported even when the
  // value is bad too.
  A.Index = FindParameter(Host, Name);
  A.Value = ParseValue(Name, Trim(Text.substr(Eq + 1)));
  TVstParameterProperties P{};
  // Requiring max above min also keeps the division below from being by zero.
  if (!Host.ParamProperties(A.Index, P) || P.maxInteger <= P.minInteger)
    throw EParamError("the plug-in does not tell the range of parameter \"" + Name + "\"");
  if (A.Value < P.minInteger || A.Value > P.maxInteger)
    throw EParamError("the value " + NumberText(A.Value) + " for parameter \"" + Name + "\" lies outside its range " +
                      std::to_string(P.minInteger) + " to " + std::to_string(P.maxInteger));
  // Maps Min..Max onto 0..1. For example, range -12..12 with value 0 gives 12 / 24 = 0.5.
  A.Normalised = static_cast<float>((A.Value - P.minInteger) / (static_cast<double>(P.maxInteger) - P.minInteger));
  return A;
}
