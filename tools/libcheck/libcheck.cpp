// libcheck: lists what a shared library offers and needs, for the release checks.
//   libcheck exports FILE   exported function names (ELF 32/64, PE32/PE32+); fails when an
//                           exported function's address lies outside the library's code.
//                           Exported data (a CLAP entry record) is listed as "NAME (data)" and
//                           must lie inside a data section of the image
//   libcheck imports FILE   imported DLL names (PE) or NEEDED libraries (ELF)
// One name per line, sorted. Exit 0 on success, 1 for a file it cannot read, 2 for bad usage.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TNames = std::set<std::string>;

// Formats V in upper-case hex with a 0x prefix for error messages; 24 chars hold the 18 of the
// longest 64-bit value plus the terminator.
std::string Hex(uint64_t V) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "0x%llX", static_cast<unsigned long long>(V));
  return Text;
}

// The file's bytes; every read is bounds-checked, so a damaged file is an error, not a crash.
class TBytes {
public:
  explicit TBytes(std::vector<uint8_t> Data) : FData(std::move(Data)) {}

  std::size_t Size() const { return FData.size(); }

  // Reads a little-endian value of Width bytes: the loop starts at the highest byte and shifts
  // each lower one in, so bytes 34 12 at Offset give 0x1234.
  uint64_t Read(uint64_t Offset, int Width) const {
    Check(Offset, static_cast<uint64_t>(Width));
    uint64_t V = 0;
    for (int i = Width - 1; i >= 0; --i) V = V << 8 | FData[Offset + static_cast<uint64_t>(i)];
    return V;
  }
  uint32_t U16(uint64_t Offset) const { return static_cast<uint32_t>(Read(Offset, 2)); }
  uint32_t U32(uint64_t Offset) const { return static_cast<uint32_t>(Read(Offset, 4)); }
  uint64_t U64(uint64_t Offset) const { return Read(Offset, 8); }

  // The search for the terminating zero is bounded by the file's end, so a name that runs to the
  // end without one throws instead of reading past the buffer.
  std::string Text(uint64_t Offset) const {
    Check(Offset, 1);
    const uint8_t* Start = FData.data() + Offset;
    const void* End = std::memchr(Start, 0, FData.size() - Offset);
    if (!End) throw std::runtime_error("unterminated name");
    return std::string(reinterpret_cast<const char*>(Start), static_cast<const uint8_t*>(End) - Start);
  }

private:
  // Offset is checked against the size first and Count is then compared with size minus Offset, so
  // Offset + Count is never computed and cannot wrap for huge values read from a damaged header.
  void Check(uint64_t Offset, uint64_t Count) const {
    if (Offset > FData.size() || Count > FData.size() - Offset) throw std::runtime_error("truncated or damaged file");
  }
  std::vector<uint8_t> FData;
};

// ---- ELF ---------------------------------------------------------------------------

constexpr uint32_t kShtDynamic = 6, kShtDynsym = 11;
constexpr uint64_t kDtNeeded = 1;
// Symbol type, binding and visibility codes, compared against the low and high nibbles of a
// symbol's info byte and the low two bits of its other byte.
constexpr int kSttObject = 1, kSttFunc = 2, kSttGnuIfunc = 10;
constexpr int kStbGlobal = 1, kStbWeak = 2, kStbGnuUnique = 10;
constexpr int kStvDefault = 0, kStvProtected = 3;

// The section flag bit that marks a section as holding code.
constexpr uint64_t kShfExecInstr = 4;

// Only the section header fields the listings need, widened to 64 bits for both file classes.
struct TElfSection {
  uint32_t Type;
  uint64_t Offset, Size, EntrySize;
  uint32_t Link;
  uint64_t Flags, Address;
};

class TElf {
public:
  // Reads the class byte (2 means 64-bit) and refuses anything but little-endian data, since
  // TBytes reads only little-endian. It then loads every section header; the table offset, entry
  // size and count sit at different header offsets in the two layouts.
  explicit TElf(const TBytes& Bytes) : B(Bytes) {
    Is64 = B.Read(4, 1) == 2;
    if (B.Read(5, 1) != 1) throw std::runtime_error("not a little-endian ELF file");
    uint64_t Table = Is64 ? B.U64(0x28) : B.U32(0x20);
    uint32_t EntrySize = B.U16(Is64 ? 0x3A : 0x2E);
    uint32_t Count = B.U16(Is64 ? 0x3C : 0x30);
    for (uint32_t i = 0; i < Count; ++i) Sections.push_back(SectionAt(Table + uint64_t(i) * EntrySize));
  }

  // Walks every dynamic symbol table. A symbol's name offset is its first 4 bytes in both layouts
  // and indexes the string section that the table links to.
  TNames Exports() const {
    TNames Names;
    for (const TElfSection& S : Sections) {
      // A zero entry size would never advance the loop below, so such tables are skipped.
      if (S.Type != kShtDynsym || S.EntrySize == 0) continue;
      const TElfSection& Strings = LinkOf(S);
      // The condition keeps each entry wholly inside the section; a trailing partial entry is
      // ignored.
      for (uint64_t At = S.Offset; At + S.EntrySize <= S.Offset + S.Size; At += S.EntrySize)
        if (IsExportedFunction(At)) {
          std::string Name = B.Text(Strings.Offset + B.U32(At));
          CheckInCode(Name, At);
          // The set drops duplicate names and gives the sorted output main prints.
          Names.insert(Name);
        } else if (IsExportedData(At)) {
          std::string Name = B.Text(Strings.Offset + B.U32(At));
          CheckInData(Name, At);
          Names.insert(Name + " (data)");
        }
    }
    return Names;
  }

  // Dynamic entries are tag/value pairs of 8-byte fields in 64-bit files and 4-byte fields in
  // 32-bit ones. Reading stops at the first zero tag, and each needed entry's value is an offset
  // into the linked string section.
  TNames Needed() const {
    TNames Names;
    for (const TElfSection& S : Sections) {
      if (S.Type != kShtDynamic) continue;
      const TElfSection& Strings = LinkOf(S);
      const uint64_t Step = Is64 ? 16 : 8;
      for (uint64_t At = S.Offset; At + Step <= S.Offset + S.Size; At += Step) {
        uint64_t Tag = Is64 ? B.U64(At) : B.U32(At);
        uint64_t Value = Is64 ? B.U64(At + 8) : B.U32(At + 4);
        if (Tag == 0) break;
        if (Tag == kDtNeeded) Names.insert(B.Text(Strings.Offset + Value));
      }
    }
    return Names;
  }

private:
  // The fields come back in TElfSection's order: type, offset, size, entry size, link, flags,
  // address; the 32-bit header holds them at other offsets and widths.
  TElfSection SectionAt(uint64_t At) const {
    if (Is64)
      return {B.U32(At + 4), B.U64(At + 0x18), B.U64(At + 0x20), B.U64(At + 0x38), B.U32(At + 0x28),
              B.U64(At + 8), B.U64(At + 0x10)};
    return {B.U32(At + 4), B.U32(At + 0x10), B.U32(At + 0x14), B.U32(At + 0x24), B.U32(At + 0x18),
            B.U32(At + 8), B.U32(At + 0x0C)};
  }

  // Throws, rather than indexing past the table, when a damaged header links to a section that
  // does not exist.
  const TElfSection& LinkOf(const TElfSection& S) const {
    if (S.Link >= Sections.size()) throw std::runtime_error("bad section link");
    return Sections[S.Link];
  }

  // Defined, visible from outside, and data.
  bool IsExportedData(uint64_t At) const {
    // The 64-bit symbol puts info, other and section index right after the name, and the 32-bit
    // one puts them after value and size.
    uint32_t Info = static_cast<uint32_t>(B.Read(At + (Is64 ? 4 : 12), 1));
    uint32_t Other = static_cast<uint32_t>(B.Read(At + (Is64 ? 5 : 13), 1));
    uint32_t Index = B.U16(At + (Is64 ? 6 : 14));
    int Bind = static_cast<int>(Info >> 4), Visibility = static_cast<int>(Other & 3);
    bool Global = Bind == kStbGlobal || Bind == kStbWeak || Bind == kStbGnuUnique;
    bool Visible = Visibility == kStvDefault || Visibility == kStvProtected;
    // Index 0 and indexes of 0xFF00 and above are not taken as data, so CheckInData only sees
    // ordinary section indexes.
    return Index != 0 && Index < 0xFF00 && Global && Visible && static_cast<int>(Info & 0xF) == kSttObject;
  }

  // Data whose whole extent is not inside the section it names would be read past its end.
  void CheckInData(const std::string& Name, uint64_t At) const {
    // Checks the whole range from Value to Value + Size against the section, using subtraction so
    // nothing overflows. Example: a section at 0x1000 of size 0x100 and a symbol at 0x10F0 of size
    // 0x20 give 0xF0 > 0xE0, so it throws.
    uint64_t Value = Is64 ? B.U64(At + 8) : B.U32(At + 4);
    uint64_t Size = Is64 ? B.U64(At + 16) : B.U32(At + 8);
    uint32_t Index = B.U16(At + (Is64 ? 6 : 14));
    bool Ok = Index < Sections.size() && Value >= Sections[Index].Address && Size <= Sections[Index].Size &&
              Value - Sections[Index].Address <= Sections[Index].Size - Size;
    if (!Ok) throw std::runtime_error("export " + Name + " at " + Hex(Value) + " lies outside its section");
  }

  // Defined, visible from outside, and code.
  bool IsExportedFunction(uint64_t At) const {
    // Unlike IsExportedData there is no upper bound on the index here; CheckInCode then throws for
    // any index past the section table.
    uint32_t Info = static_cast<uint32_t>(B.Read(At + (Is64 ? 4 : 12), 1));
    uint32_t Other = static_cast<uint32_t>(B.Read(At + (Is64 ? 5 : 13), 1));
    uint32_t Index = B.U16(At + (Is64 ? 6 : 14));
    int Bind = static_cast<int>(Info >> 4), Type = static_cast<int>(Info & 0xF), Visibility = static_cast<int>(Other & 3);
    bool Global = Bind == kStbGlobal || Bind == kStbWeak || Bind == kStbGnuUnique;
    bool Visible = Visibility == kStvDefault || Visibility == kStvProtected;
    bool Code = Type == kSttFunc || Type == kSttGnuIfunc;
    return Index != 0 && Global && Visible && Code;
  }

  // A function whose address is not inside the executable section it names would crash the host.
  void CheckInCode(const std::string& Name, uint64_t At) const {
    uint64_t Value = Is64 ? B.U64(At + 8) : B.U32(At + 4);
    uint32_t Index = B.U16(At + (Is64 ? 6 : 14));
    // The address must fall in a section with the execute flag, end exclusive: a section at 0x1000
    // of size 0x200 accepts 0x11FF and rejects 0x1200.
    bool Ok = Index < Sections.size() && (Sections[Index].Flags & kShfExecInstr) != 0 &&
              Value >= Sections[Index].Address && Value < Sections[Index].Address + Sections[Index].Size;
    if (!Ok) throw std::runtime_error("export " + Name + " at " + Hex(Value) + " lies outside the code");
  }

  const TBytes& B;
  bool Is64 = false;
  std::vector<TElfSection> Sections;
};

// ---- PE ----------------------------------------------------------------------------

constexpr uint32_t kPe32 = 0x10B, kPe32Plus = 0x20B;
// Positions in the optional header's data directory table.
constexpr int kExportDirectory = 0, kImportDirectory = 1, kDelayImportDirectory = 13;

class TPe {
public:
  // The PE header's offset is read from 0x3C. After the signature check, the file header gives the
  // section count and the optional header's size. The optional header's magic tells PE32 from
  // PE32+, and the image base and directory count sit at offsets that depend on which one it is.
  explicit TPe(const TBytes& Bytes) : B(Bytes) {
    uint64_t Pe = B.U32(0x3C);
    if (B.U32(Pe) != 0x00004550) throw std::runtime_error("no PE signature");
    uint32_t SectionCount = B.U16(Pe + 6);
    uint32_t OptionalSize = B.U16(Pe + 20);
    Optional = Pe + 24;
    uint32_t Magic = B.U16(Optional);
    if (Magic != kPe32 && Magic != kPe32Plus) throw std::runtime_error("unknown optional header");
    Plus = Magic == kPe32Plus;
    ImageBase = Plus ? B.U64(Optional + 24) : B.U32(Optional + 28);
    DirectoryCount = B.U32(Optional + (Plus ? 108 : 92));
    // The section table follows the optional header, whose size is taken from the file header
    // rather than assumed.
    uint64_t Table = Optional + OptionalSize;
    for (uint32_t i = 0; i < SectionCount; ++i) {
      uint64_t At = Table + uint64_t(i) * 40;
      uint32_t VirtualSize = B.U32(At + 8), Address = B.U32(At + 12), RawSize = B.U32(At + 16);
      // Each 40-byte entry keeps the address, the larger of virtual and raw size, the raw data
      // offset and the characteristics. The larger size lets an RVA inside either extent map to
      // file bytes.
      Sections.push_back({Address, VirtualSize > RawSize ? VirtualSize : RawSize, B.U32(At + 20), B.U32(At + 36)});
    }
  }

  // Names come from the name table and reach the function table through the ordinal table, whose
  // entries are plain indexes, not biased by Base. A name whose ordinal is out of range is still
  // listed, unchecked.
  TNames Exports() const {
    TNames Names;
    uint32_t Dir = DirectoryRva(kExportDirectory);
    if (!Dir) return Names;
    uint64_t At = Offset(Dir);
    uint32_t Base = B.U32(At + 16), FunctionCount = B.U32(At + 20), NameCount = B.U32(At + 24);
    uint64_t Functions = Offset(B.U32(At + 28)), NameTable = Offset(B.U32(At + 32));
    uint64_t Ordinals = Offset(B.U32(At + 36));
    // The counts are bounded by the file size before Named is sized, so a damaged count cannot ask
    // for a huge vector.
    if (FunctionCount > B.Size() || NameCount > B.Size()) throw std::runtime_error("damaged export table");
    std::vector<bool> Named(FunctionCount, false);
    for (uint32_t i = 0; i < NameCount; ++i) {
      std::string Name = B.Text(Offset(B.U32(NameTable + uint64_t(i) * 4)));
      uint32_t Ordinal = B.U16(Ordinals + uint64_t(i) * 2);
      if (Ordinal < FunctionCount) {
        Named[Ordinal] = true;
        // An export in initialised data keeps its name with " (data)" appended instead of failing.
        if (!CheckInCode(Name, B.U32(Functions + uint64_t(Ordinal) * 4), Dir)) Name += " (data)";
      }
      Names.insert(Name);
    }
    // Exports without a name still export something: show them by ordinal.
    for (uint32_t i = 0; i < FunctionCount; ++i)
      if (!Named[i] && B.U32(Functions + uint64_t(i) * 4) != 0) Names.insert("#" + std::to_string(Base + i));
    return Names;
  }

  // Import descriptors are 20 bytes and the list ends at one whose name and first field are both
  // zero. Delay-load descriptors are 32 bytes and end at a zero name field.
  TNames Imports() const {
    TNames Names;
    if (uint32_t Dir = DirectoryRva(kImportDirectory))
      for (uint64_t At = Offset(Dir); B.U32(At + 12) != 0 || B.U32(At) != 0; At += 20)
        Names.insert(B.Text(Offset(B.U32(At + 12))));
    if (uint32_t Dir = DirectoryRva(kDelayImportDirectory))
      for (uint64_t At = Offset(Dir); B.U32(At + 4) != 0; At += 32) {
        uint64_t Name = B.U32(At + 4);
        // Old linkers stored addresses, not RVAs; bit 0 of the attributes tells.
        if ((B.U32(At) & 1) == 0) Name -= ImageBase;
        Names.insert(B.Text(Offset(Name)));
      }
    return Names;
  }

private:
  struct TSection {
    uint32_t Address, Size, RawOffset, Characteristics;
  };
  // Section characteristic bits for code, initialised data and execute.
  static constexpr uint32_t kScnCntCode = 0x20, kScnCntInitializedData = 0x40, kScnMemExecute = 0x20000000;

  // An export's address must lie in an executable section (or be a forwarder string inside the
  // export directory); anything else crashes the host that calls it. False for an export in an
  // initialised data section (exported data such as an entry record).
  bool CheckInCode(const std::string& Name, uint32_t Rva, uint32_t Dir) const {
    // The export directory's size is the word after its RVA; an RVA inside the directory is a
    // forwarder string and counts as valid.
    uint32_t DirSize = B.U32(Optional + (Plus ? 116 : 100));
    if (Rva >= Dir && Rva < uint64_t(Dir) + DirSize) return true;
    for (const TSection& S : Sections)
      if (Rva >= S.Address && Rva < uint64_t(S.Address) + S.Size) {
        if (S.Characteristics & (kScnCntCode | kScnMemExecute)) return true;
        if (S.Characteristics & kScnCntInitializedData) return false;
      }
    throw std::runtime_error("export " + Name + " at " + Hex(Rva) + " lies outside the code");
  }

  // Directory entries are 8 bytes, RVA then size, starting at 112 in PE32+ and 96 in PE32. An
  // index past the declared count reads as 0, which callers treat as absent.
  uint32_t DirectoryRva(int Index) const {
    if (static_cast<uint32_t>(Index) >= DirectoryCount) return 0;
    return B.U32(Optional + (Plus ? 112 : 96) + uint64_t(Index) * 8);
  }

  // Uses the first section containing the RVA: a section at RVA 0x2000 with raw offset 0x800 puts
  // RVA 0x2010 at file offset 0x810.
  uint64_t Offset(uint64_t Rva) const {
    for (const TSection& S : Sections)
      if (Rva >= S.Address && Rva < uint64_t(S.Address) + S.Size) return Rva - S.Address + S.RawOffset;
    throw std::runtime_error("address outside every section");
  }

  const TBytes& B;
  uint64_t Optional = 0, ImageBase = 0;
  bool Plus = false;
  uint32_t DirectoryCount = 0;
  std::vector<TSection> Sections;
};

// ---- the command -------------------------------------------------------------------

std::vector<uint8_t> ReadFile(const std::string& Path) {
  // Binary mode keeps the bytes unchanged on every platform.
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot open the file");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

TNames List(const std::string& What, const TBytes& B) {
  // The size checks keep a short file from throwing a truncation error before its format is known.
  // The first test picks ELF, the second PE, and anything else throws.
  if (B.Size() >= 4 && B.U32(0) == 0x464C457F) {
    TElf Elf(B);
    // Any What other than "exports" lists dependencies; main passes only "exports" or "imports".
    return What == "exports" ? Elf.Exports() : Elf.Needed();
  }
  if (B.Size() >= 2 && B.U16(0) == 0x5A4D) {
    TPe Pe(B);
    return What == "exports" ? Pe.Exports() : Pe.Imports();
  }
  throw std::runtime_error("neither an ELF nor a PE file");
}

}  // namespace

// Exits with 2 for bad usage, or with 1 and the file name and reason on stderr for any read or
// parse error.
int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "exports") != 0 && std::strcmp(argv[1], "imports") != 0)) {
    std::fprintf(stderr, "usage: libcheck exports|imports FILE\n");
    return 2;
  }
  try {
    TBytes Bytes(ReadFile(argv[2]));
    // List builds the complete set before this loop, so a file that fails part-way prints nothing
    // to stdout.
    for (const std::string& Name : List(argv[1], Bytes)) std::printf("%s\n", Name.c_str());
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "libcheck: %s: %s\n", argv[2], E.what());
    return 1;
  }
}
