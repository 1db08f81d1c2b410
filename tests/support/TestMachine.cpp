/*
 * Gives each test its own machine, built by the machine builder in a TempDir and opened as a
 * HostedPlatform. The test then works on the machine's files from the host side through the
 * platform's Windows-to-host path mapping. Members are built in declaration order: the temporary
 * directory exists before the layout is created inside it. They are destroyed in reverse, so the
 * platform is closed before the directory is removed. Changing machine.ini always ends in
 * reopen(), which replaces the platform.
 */
#include "support/TestMachine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/hosted/HostFile.h"
#include "platform/hosted/IniText.h"

namespace brx::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp overwrites the XXXXXX in place in the string's buffer, which is writable since
    // C++17.
    std::string pattern = (fs::temp_directory_path() / "brx-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    // Removal ignores errors, so a directory that cannot be fully removed does not throw from the
    // destructor.
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Read-only files do not stop the removal: the directories are ours.
    fs::remove_all(m_path, ignored);
}

platform::hosted::MachineOptions testMachineOptions(platform::hosted::WindowsEdition edition) {
    platform::hosted::MachineOptions options;
    options.edition = edition;
    options.userName = "Tester";
    options.computerName = "TESTBOX";
    options.withDemoFiles = false;
    // Tests never open windows on the desktop.
    options.viewer = "true";
    return options;
}

// Relies on m_temp being declared before m_layout, since its path is used here.
TestMachine::TestMachine(const platform::hosted::MachineOptions& options)
    : m_layout(platform::hosted::createMachine(m_temp.path() + "/machine", options)),
      m_platform(platform::hosted::openMachine(m_layout.machineDir)) {}

void TestMachine::reopen() {
    // The assignment destroys the previous HostedPlatform, so references taken from platform() or
    // hosted() before this call must no longer be used.
    m_platform = platform::hosted::openMachine(m_layout.machineDir);
}

void TestMachine::setMachineValue(const std::string& section, const std::string& key,
                                  const std::string& value) {
    // The file is parsed and serialized with IniText and then replaced atomically, so other
    // sections and keys keep their content.
    const std::string file = dir() + "/" + platform::hosted::kMachineIniName;
    auto text = platform::hosted::readHostFile(file);
    if (!text) throw std::runtime_error("cannot read " + file);
    auto ini = platform::hosted::IniText::parse(*text);
    ini.setValue(section, key, value);
    if (!platform::hosted::replaceHostFileAtomically(file, ini.serialize()))
        throw std::runtime_error("cannot write " + file);
    reopen();
}

std::string TestMachine::host(const std::string& windowsPath) {
    // Throws when the platform has no mapping for the path, for example a drive it does not know.
    auto path = m_platform->hostedFiles().hostPath(windowsPath);
    if (!path) throw std::runtime_error("no host path for " + windowsPath);
    return *path;
}

void TestMachine::writeFile(const std::string& windowsPath, const std::string& content) {
    const fs::path path = host(windowsPath);
    // Missing parent directories are created, so a test can write deep paths in one step.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // One check after the write also covers an output file that could not be opened.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string TestMachine::readFile(const std::string& windowsPath) {
    const std::string path = host(windowsPath);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TestMachine::exists(const std::string& windowsPath) {
    return m_platform->files().exists(windowsPath);
}

std::string TestMachine::insertDiskette(const std::string& name) {
    // Each name gets its own directory below media; reusing a name reuses its directory and keeps
    // the files already in it.
    const std::string media = m_temp.path() + "/media/" + name;
    fs::create_directories(media);
    m_platform->setDriveMedia('A', media);
    return media;
}

void TestMachine::ejectDiskette() {
    // A: points at a "(none)" directory below the temp directory, which this class creates only if
    // insertDiskette is called with that name.
    m_platform->setDriveMedia('A', m_temp.path() + "/media/(none)");
}

}  // namespace brx::test
