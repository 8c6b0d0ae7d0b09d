// Bytes written as hex pairs ("06 03 50 61 64"), so expected streams read like a dump.
#pragma once
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// Reads whitespace-separated hex tokens and stops at the first one that does not parse. A value
// above FF keeps only its low byte.
inline std::vector<uint8_t> Bytes(const std::string& Hex) {
  std::vector<uint8_t> Result;
  std::istringstream In(Hex);
  unsigned Value;
  while (In >> std::hex >> Value) Result.push_back(static_cast<uint8_t>(Value));
  return Result;
}

template <class Container>
std::string Hex(const Container& Data) {
  std::string Result;
  char Pair[4];
  for (uint8_t B : Data) {
    // Four chars hold two digits and the terminator, which is enough for any byte.
    std::snprintf(Pair, sizeof Pair, "%02X", B);
    if (!Result.empty()) Result += ' ';
    Result += Pair;
  }
  return Result;
}
