// Text and streams as VST 3 hosts hand them over: UTF-16 strings of 128 units, and streams that
// may move fewer bytes than asked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "klVst3Abi.h"

// UTF-8 into a host's 128-unit string, cut at a whole character and always terminated.
void CopyToString128(const std::string& Utf8, vst3::TString128 Out);
// A host's terminated UTF-16 string (at most 128 units read) as UTF-8.
std::string FromString16(const vst3::TChar16* Text);
// A parameter's text as the host takes it: its number, any sign (U+2212 too), whatever unit follows.
bool ParseValueText(const std::string& Text, double& Value);

// Every byte into the stream, however few each write takes; false when it takes none.
bool WriteWhole(vst3::IBStream& Stream, const std::vector<uint8_t>& Bytes);
// The stream to its end (at most Limit bytes), however few each read gives; false on an error
// or a stream longer than Limit.
bool ReadWhole(vst3::IBStream& Stream, size_t Limit, std::vector<uint8_t>& Bytes);
