// Helpers for tests that read hives with the independent tools (reglookup, regfexport, hivexsh)
// and build hives of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brx::test::hives {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

struct ToolRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
// Runs a shell command line.
ToolRun runTool(const std::string& commandLine);
std::string quoted(const std::string& path);

// Every key and value with time stamps, security descriptors and class names, as reglookup
// prints them; the file name itself does not appear.
std::string reglookupDump(const std::string& hive);
// The export of regfexport (keys, values, data), without its version banner.
std::string regfexportDump(const std::string& hive);

std::uint64_t fileSize(const std::string& path);
std::vector<std::uint8_t> fileBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Two-letter signatures of the subkey lists reachable from the root ("lf", "lh", "li", "ri").
std::vector<std::string> subkeyListKinds(const std::string& hive);

bool toolInstalled(const std::string& program);

// Offline editors that write into a hive file the way other tools do: chntpw's reged keeps a
// large value as a "db" big-data record even in an NT/2000 hive, hivex as one cell.
enum class OfflineEditor { Reged, Hivexregedit };
const char* editorProgram(OfflineEditor editor);
// Imports a .reg file into `hive`, whose root is HKEY_LOCAL_MACHINE\<rootName>.
ToolRun importRegFile(OfflineEditor editor, const std::string& hive, const std::string& rootName,
                      const std::string& regFile);

// A large REG_BINARY value that begins with the letters "db", as a big-data record does.
std::vector<std::uint8_t> largeValueData(std::size_t size = 20000);
// A .reg file that sets HKEY_LOCAL_MACHINE\<rootName>\<key> "<name>" to `data` (REG_BINARY).
void writeBinaryRegFile(const std::string& path, const std::string& rootName,
                        const std::string& key, const std::string& name,
                        const std::vector<std::uint8_t>& data);
// The data of a value as hivexget prints it (raw bytes for REG_BINARY).
std::vector<std::uint8_t> hivexValueBytes(const std::string& hive, const std::string& key,
                                          const std::string& name);
// Whether `data` lies in one piece in the file: a value joined into one cell, not in segments.
bool fileHoldsInOnePiece(const std::string& path, const std::vector<std::uint8_t>& data);

}  // namespace brx::test::hives
