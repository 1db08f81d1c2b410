// A fresh host directory per test, seen through the host root as drive Z:, with one engine on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "platform/hosted/Machine.h"
#include "zip/ZipEngine.h"

namespace brx::zip::test {

namespace fs = std::filesystem;

class ZipFixture : public ::testing::Test {
  protected:
    ZipFixture() {
        std::string pattern = (fs::temp_directory_path() / "brxzip-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer, and the
        // name it returns becomes the root.
        m_root = mkdtemp(pattern.data());
        m_platform = platform::hosted::openHostRoot();
        m_engine = std::make_unique<ZipEngine>(*m_platform);
        // The engine runs on the hosted platform with program settings and multi-volume mode off.
        m_engine->UseProgramSettings();
        m_engine->MultiZipInfo.MultiMode = mmNone;
    }
    // Removes the test directory and everything written below it.
    ~ZipFixture() override { fs::remove_all(m_root); }

    ZipEngine& engine() { return *m_engine; }
    platform::Platform& machine() { return *m_platform; }
    const fs::path& root() const { return m_root; }

    // Host path below the test directory, and the same as a Windows path on drive Z:.
    fs::path host(const std::string& relative) const { return m_root / relative; }
    std::string z(const std::string& relative = "") const {
        std::string path = relative.empty() ? m_root.string() : (m_root / relative).string();
        for (char& c : path)
            if (c == '/') c = '\\';
        return "Z:" + path;
    }

    void put(const std::string& relative, const std::string& content) {
        // Creates missing parent folders first. Binary mode keeps \r\n unchanged.
        fs::create_directories(host(relative).parent_path());
        std::ofstream(host(relative), std::ios::binary) << content;
    }
    std::string get(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string randomBytes(std::size_t size, unsigned seed) {
        // A fixed seed yields the same bytes on every call, so expectSampleIn can regenerate them
        // for comparison.
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        return bytes;
    }
    static std::string textOf(std::size_t size) {
        std::string text;
        // Appends numbered lines until the text is long enough, then cuts it to exactly size,
        // possibly mid-line.
        for (std::size_t i = 0; text.size() < size; ++i)
            text += "line " + std::to_string(i) + " of a backup that should compress well\r\n";
        text.resize(size);
        return text;
    }

    // Runs a shell command in the test directory; returns its exit status and output.
    int sh(const std::string& command, std::string* output = nullptr) const {
        // The root is single-quoted for the shell, and stderr is merged into the captured output.
        const std::string full = "cd '" + m_root.string() + "' && " + command + " 2>&1";
        std::FILE* pipe = popen(full.c_str(), "r");
        std::string text;
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, got);
        const int status = pclose(pipe);
        if (output) *output = text;
        // A command ended by a signal reports -1 instead of an exit status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The usual sample: text, random, empty and nested files below "src".
    void putSample() {
        // Mixes compressible text, incompressible random data, an empty file and a file two
        // folders deep.
        put("src/readme.txt", textOf(50000));
        put("src/random.bin", randomBytes(300000, 7));
        put("src/empty.dat", "");
        put("src/sub/deeper/notes.ini", "[windows]\r\nload=\r\n");
    }
    void expectSampleIn(const std::string& folder) {
        EXPECT_EQ(get(folder + "/readme.txt"), textOf(50000));
        EXPECT_EQ(get(folder + "/random.bin"), randomBytes(300000, 7));
        EXPECT_TRUE(fs::exists(host(folder + "/empty.dat")));
        EXPECT_EQ(get(folder + "/sub/deeper/notes.ini"), "[windows]\r\nload=\r\n");
    }
    int writeArchive(const std::string& archive, std::vector<std::string> files) {
        // Sets the archive as a Z: path and the file list, then returns WriteArchive's result.
        engine().SetZipName(z(archive));
        engine().FilesList = std::move(files);
        return engine().WriteArchive();
    }

  private:
    fs::path m_root;
    std::unique_ptr<platform::hosted::HostedPlatform> m_platform;
    std::unique_ptr<ZipEngine> m_engine;
};

// Expects `call` to throw an Error of `kind` with exactly `text`.
template <typename Call>
void ExpectZipError(Call call, ErrorKind kind, const std::string& text) {
    try {
        call();
        // Reached only if call returns normally. An exception of any other type passes out of the
        // helper.
        ADD_FAILURE() << "expected \"" << text << "\"";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), kind);
        EXPECT_EQ(std::string(error.what()), text);
    }
}

}  // namespace brx::zip::test
