// The lines of a settings file, looked up and edited the way the Windows private-profile
// functions do it. Lines that are not touched come out as they went in.
#pragma once
#include <string>
#include <vector>

// [ui]
class TIniText {
public:
  // Text: the whole file as UTF-8, with any line ends.
  explicit TIniText(const std::string& Text);

  // Value of the first Key in the first section named Section; surrounding blanks, and one
  // pair of matching quotes around it, removed.
  bool Find(const std::string& Section, const std::string& Key, std::string& Value) const;
  // Replaces the key's line, or adds it after the section's last line that is not blank, or
  // adds the section at the end.
  void Set(const std::string& Section, const std::string& Key, const std::string& Value);
  // Every line ended by CR LF.
  std::string Text() const;

private:
  std::vector<std::string> FLines;

  static bool IsSectionLine(const std::string& Line, std::string& Name);
  static bool IsKeyLine(const std::string& Line, std::string& Key, std::string& Value);
  size_t FindSection(const std::string& Section) const;
  size_t SectionEnd(size_t Header) const;
  size_t FindKey(size_t Header, const std::string& Key) const;
};
