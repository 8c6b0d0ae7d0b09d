// Writes the example melody: make_melody examples/melody.mid
#include <cstdio>

#include "klExampleMelody.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_melody OUTPUT.mid\n");
    return 2;
  }
  const std::vector<uint8_t> Bytes = BuildExampleMelody();
  FILE* F = std::fopen(argv[1], "wb");
  // A failed open, a short write and a failed close all end with exit code 1. A wrong argument
  // count gives 2.
  if (!F || std::fwrite(Bytes.data(), 1, Bytes.size(), F) != Bytes.size() || std::fclose(F) != 0) {
    std::fprintf(stderr, "make_melody: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
