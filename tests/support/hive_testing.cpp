/*
 * Helpers that run external hive tools through the shell, keep their combined output and exit
 * code, and read or write raw file bytes for checks. runTool is the base that the dump, lookup and
 * import helpers build on, quoting every argument with quoted(). subkeyListKinds instead reads the
 * hive with the program's own regf image code and walks the subkey lists from the root. The .reg
 * writer and the value-data generator prepare inputs for the offline editors, and
 * fileHoldsInOnePiece checks how an editor stored a large value.
 */
#include "support/hive_testing.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/hosted/regf/HiveFile.h"
#include "platform/hosted/regf/HiveImage.h"
#include "support/Commands.h"

namespace brx::test::hives {

namespace fs = std::filesystem;
namespace regf = brx::platform::hosted::regf;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "brx-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    fs::remove_all(m_path, error);
}

std::string quoted(const std::string& path) {
    return shellQuoted(path);
}

ToolRun runTool(const std::string& commandLine) {
    ToolRun run;
    // The deleter stores pclose's wait status into run when the pipe goes out of scope at the end
    // of the inner block, before that status is decoded below.
    struct PipeCloser {
        void operator()(FILE* f) const { run->exitCode = f ? ::pclose(f) : -1; }
        ToolRun* run;
    };
    {
        // stderr is merged into stdout, so the output holds both in the order the tool wrote them.
        std::unique_ptr<FILE, PipeCloser> pipe(::popen((commandLine + " 2>&1").c_str(), "r"),
                                               PipeCloser{&run});
        // When popen fails, the result has exit code -1 and empty output.
        if (!pipe) return run;
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        // The whole output is read before pclose waits for the child, so a tool that writes a lot
        // cannot block on a full pipe.
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
            run.output.append(buffer.data(), got);
    }
    // Only a normal exit is turned into its exit code; a status of 0x100 becomes 1, while a run
    // killed by a signal keeps the raw wait status.
    if (run.exitCode != -1 && WIFEXITED(run.exitCode)) run.exitCode = WEXITSTATUS(run.exitCode);
    return run;
}

std::string reglookupDump(const std::string& hive) {
    const ToolRun run = runTool("reglookup -s -i " + quoted(hive));
    // A failure is returned as text rather than thrown, so a comparison of dumps shows the tool's
    // message.
    if (run.exitCode != 0) return "reglookup failed: " + run.output;
    return run.output;
}

std::string regfexportDump(const std::string& hive) {
    const ToolRun run = runTool("regfexport " + quoted(hive));
    if (run.exitCode != 0) return "regfexport failed: " + run.output;
    // The first line names the tool's version.
    const auto firstLine = run.output.find('\n');
    // Output with no newline is returned whole.
    return firstLine == std::string::npos ? run.output : run.output.substr(firstLine + 1);
}

std::uint64_t fileSize(const std::string& path) {
    return fs::file_size(path);
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> subkeyListKinds(const std::string& hive) {
    regf::MappedFile file(hive);
    const regf::HiveImage image(file.bytes());
    std::vector<std::string> kinds;
    std::function<void(std::uint32_t)> visitKey;
    // "lf" and "lh" entries hold an offset and a hash (8 bytes), while "li" and "ri" hold only
    // offsets (4 bytes). "ri" entries point to further lists, and all others point to key nodes.
    // Each list's kind is recorded before any list below it, in depth-first order.
    std::function<void(std::uint32_t)> visitList = [&](std::uint32_t offset) {
        const auto list = image.cell(offset, regf::kListEntries, "list");
        const std::string kind{static_cast<char>(list[0]), static_cast<char>(list[1])};
        kinds.push_back(kind);
        const std::size_t stride = kind == "lf" || kind == "lh" ? 8 : 4;
        for (std::size_t i = 0; i < regf::readU16(list.data() + regf::kListCount); ++i) {
            const std::uint32_t entry =
                regf::readU32(list.data() + regf::kListEntries + i * stride);
            if (kind == "ri")
                visitList(entry);
            else
                visitKey(entry);
        }
    };
    visitKey = [&](std::uint32_t offset) {
        const auto nk = image.keyNode(offset);
        // A key with no subkeys is skipped without reading its list offset.
        if (regf::readU32(nk.data() + regf::kNkSubkeyCount) != 0)
            visitList(regf::readU32(nk.data() + regf::kNkSubkeyList));
    };
    visitKey(image.rootCell());
    return kinds;
}

bool toolInstalled(const std::string& program) {
    // The shell's "command -v" exits with 0 only when the program is found.
    return runTool("command -v " + quoted(program) + " >/dev/null").exitCode == 0;
}

const char* editorProgram(OfflineEditor editor) {
    return editor == OfflineEditor::Reged ? "reged" : "hivexregedit";
}

ToolRun importRegFile(OfflineEditor editor, const std::string& hive, const std::string& rootName,
                      const std::string& regFile) {
    // The prefix maps the .reg file's HKEY_LOCAL_MACHINE\rootName paths onto the hive's root.
    const std::string prefix = quoted("HKEY_LOCAL_MACHINE\\" + rootName);
    if (editor == OfflineEditor::Reged)
        // -C commits without asking; reged still reads its answers from stdin.
        return runTool("reged -I -C " + quoted(hive) + " " + prefix + " " + quoted(regFile) +
                       " </dev/null");
    // hivexregedit merges the .reg file into the hive file given.
    return runTool("hivexregedit --merge " + quoted(hive) + " --prefix " + prefix + " " +
                   quoted(regFile));
}

std::vector<std::uint8_t> largeValueData(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    // The i/251 term shifts the pattern so it does not repeat every 256 bytes; e.g. i=251 gives
    // 1758, which is stored as 222. The first two bytes are then overwritten, so size must be at
    // least 2.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    data[0] = 'd';
    data[1] = 'b';
    return data;
}

void writeBinaryRegFile(const std::string& path, const std::string& rootName,
                        const std::string& key, const std::string& name,
                        const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Produces a version 5.00 header with CRLF line ends, then one key and one value as hex. For
    // example, bytes 0x64 0x62 become "hex:64,62", with no line wrapping however long the data is.
    out << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" << rootName << "\\"
        << key << "]\r\n\"" << name << "\"=hex:";
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i != 0) out << ',';
        out << digits[data[i] >> 4] << digits[data[i] & 15];
    }
    out << "\r\n\r\n";
}

std::vector<std::uint8_t> hivexValueBytes(const std::string& hive, const std::string& key,
                                          const std::string& name) {
    // Only stdout: the data, byte for byte.
    const ToolRun run = runTool("{ hivexget " + quoted(hive) + " " + quoted(key) + " " +
                                quoted(name) + " 2>/dev/null; }");
    // A failed run gives an empty vector, which cannot be told apart from an empty value.
    if (run.exitCode != 0) return {};
    return {run.output.begin(), run.output.end()};
}

bool fileHoldsInOnePiece(const std::string& path, const std::vector<std::uint8_t>& data) {
    const auto bytes = fileBytes(path);
    // The data must appear as one contiguous run anywhere in the file.
    return std::search(bytes.begin(), bytes.end(), data.begin(), data.end()) != bytes.end();
}

}  // namespace brx::test::hives
