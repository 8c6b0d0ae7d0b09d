/*
 * Creates a uniquely named folder under the system temporary directory and holds its path as UTF-8
 * text ending in the path delimiter. Files inside it are written and read back as raw bytes.
 * PathOf and TextOf convert between that text and std::filesystem paths byte for byte. The
 * destructor removes the folder and everything in it.
 */
#include "shared/klTempFolder.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

#include "klFiles.h"

std::filesystem::path PathOf(const std::string& Utf8) {
  // Going through u8string keeps non-ASCII bytes as UTF-8 rather than reading them in the narrow
  // locale encoding.
  return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string TextOf(const std::filesystem::path& Path) {
  const std::u8string Text = Path.u8string();
  return std::string(Text.begin(), Text.end());
}

TTempFolder::TTempFolder() {
  static std::atomic<unsigned> Counter{0};
  // The process-wide atomic counter keeps two folders made in one run apart even if random_device
  // yields the same number twice.
  const std::string Name = "harmolo-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(Counter++);
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / Name;
  std::filesystem::create_directories(Folder);
  FPath = TextOf(Folder) + kPathDelim;
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  // The error_code overload of remove_all keeps a failed removal from throwing out of the
  // destructor.
  std::filesystem::remove_all(PathOf(FPath), Ignored);
}

std::string TTempFolder::Put(const std::string& Name, const std::string& Bytes) const {
  std::ofstream(PathOf(File(Name)), std::ios::binary | std::ios::trunc) << Bytes;
  return File(Name);
}

std::string TTempFolder::Contents(const std::string& Name) const {
  std::ifstream In(PathOf(File(Name)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
