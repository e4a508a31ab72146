/*
 * Writes each argument on its own line to received.part beside this executable, then renames it to
 * received.txt, so a reader never sees a partial list.
 */
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path out = self.parent_path() / "received.txt";
  const std::filesystem::path part = self.parent_path() / "received.part";
  {
    std::ofstream file(part, std::ios::binary);
    for (int i = 1; i < argc; ++i) file << argv[i] << '\n';
  }
  std::filesystem::rename(part, out);
  return 0;
}
