/*
 * Holds a settings file as a vector of lines and answers lookups and edits on it. A section runs
 * from its header line up to the next header. Keys are matched without case through
 * SameTextIgnoreCase. Find and Set both locate the section with FindSection and then search it
 * with FindKey, which stops at SectionEnd. Text joins the lines back with CR LF.
 */
#include "klIniText.h"

#include "klFoldCase.h"
#include "klPathText.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    Lines.push_back(Text.substr(Start, End - Start));
    // A CR LF pair is one line end, and a lone CR or LF ends a line by itself. For example,
    // "a\r\n\nb" gives "a", "", "b". A final line end adds no empty line.
    if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
  return Lines;
}

// One pair is stripped only when both ends carry the same quote character, so 'x' gives x.
std::string WithoutMatchingQuotes(const std::string& Value) {
  if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
    return Value.substr(1, Value.size() - 2);
  return Value;
}

}  // namespace

TIniText::TIniText(const std::string& Text) : FLines(SplitLines(Text)) {}

bool TIniText::IsSectionLine(const std::string& Line, std::string& Name) {
  std::string Trimmed = TrimBlanks(Line);
  if (Trimmed.empty() || Trimmed[0] != '[') return false;
  size_t Close = Trimmed.find(']');
  // Any trimmed line starting with '[' is a header. Without ']' the rest of the line is the name,
  // and any text after ']' is ignored.
  Name = TrimBlanks(Trimmed.substr(1, Close == std::string::npos ? std::string::npos : Close - 1));
  return true;
}

bool TIniText::IsKeyLine(const std::string& Line, std::string& Key, std::string& Value) {
  // The first '=' splits the line, so a value may itself contain '='. A line without '=' is not a
  // key.
  size_t Equals = Line.find('=');
  if (Equals == std::string::npos) return false;
  Key = TrimBlanks(Line.substr(0, Equals));
  Value = WithoutMatchingQuotes(TrimBlanks(Line.substr(Equals + 1)));
  return true;
}

size_t TIniText::FindSection(const std::string& Section) const {
  std::string Name;
  for (size_t I = 0; I < FLines.size(); ++I)
    if (IsSectionLine(FLines[I], Name) && SameTextIgnoreCase(Name, Section)) return I;
  return kNone;
}

// Returns the index of the next header after Header, or FLines.size() when the section runs to the
// end.
size_t TIniText::SectionEnd(size_t Header) const {
  std::string Name;
  size_t I = Header + 1;
  while (I < FLines.size() && !IsSectionLine(FLines[I], Name)) ++I;
  return I;
}

// Only lines before the next header are searched, so the same key under a later section never
// matches.
size_t TIniText::FindKey(size_t Header, const std::string& Key) const {
  std::string Name, Value;
  for (size_t I = Header + 1, End = SectionEnd(Header); I < End; ++I)
    if (IsKeyLine(FLines[I], Name, Value) && SameTextIgnoreCase(Name, Key)) return I;
  return kNone;
}

bool TIniText::Find(const std::string& Section, const std::string& Key, std::string& Value) const {
  size_t Header = FindSection(Section);
  if (Header == kNone) return false;
  size_t Line = FindKey(Header, Key);
  std::string Name;
  // FindKey gives only an index, so IsKeyLine runs again on that line to fill Value.
  return Line != kNone && IsKeyLine(FLines[Line], Name, Value);
}

void TIniText::Set(const std::string& Section, const std::string& Key, const std::string& Value) {
  size_t Header = FindSection(Section);
  if (Header == kNone) {
    // A missing section is appended at the end as two new lines: the header and the key.
    FLines.push_back("[" + Section + "]");
    FLines.push_back(Key + "=" + Value);
    return;
  }
  if (size_t Line = FindKey(Header, Key); Line != kNone) {
    // The stored spelling of the key stays, as Windows keeps it.
    std::string StoredKey, OldValue;
    IsKeyLine(FLines[Line], StoredKey, OldValue);
    FLines[Line] = StoredKey + "=" + Value;
    return;
  }
  size_t Insert = SectionEnd(Header);
  while (Insert > Header + 1 && TrimBlanks(FLines[Insert - 1]).empty()) --Insert;
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(Insert), Key + "=" + Value);
}

std::string TIniText::Text() const {
  std::string Result;
  // Every line, including the last, ends in CR LF, whatever line ends the input had.
  for (const std::string& Line : FLines) Result += Line + "\r\n";
  return Result;
}
