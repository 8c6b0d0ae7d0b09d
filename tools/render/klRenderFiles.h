// Whole-file reads and all-or-nothing writes, with UTF-8 paths on every platform.
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class EFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

std::filesystem::path Utf8Path(const std::string& Utf8);

// Throws EFileError ("cannot open 'x': reason").
std::vector<uint8_t> ReadFileBytes(const std::string& Utf8Path);

// Writes a temporary file beside the target and renames it over the target, so that the target
// is either the old file or the complete new one. Throws EFileError; leaves no temporary behind.
void WriteFileAtomically(const std::string& Utf8Path, const std::vector<uint8_t>& Bytes);
