/*
 * Builds the hosted platform from a machine description and wires its services together. The
 * constructor creates the services in declaration order, each taking references to the config and
 * to services built before it. It starts with an unavailable registry, which a non-empty [Hives]
 * list replaces with a hosted registry. Hooks on the security service then close the hives at
 * session end and apply pending replacements on restart. openMachine loads the description from a
 * directory; openHostRoot builds one in memory with the whole host under Z:.
 */
#include "platform/hosted/Machine.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/hosted/HostedRegistry.h"
#include "platform/hosted/PendingReplacements.h"
#include "platform/hosted/UnavailableRegistry.h"

namespace brx::platform::hosted {

namespace {

std::string hostTempDirectory() {
    // An unset or empty TMPDIR falls back to "/tmp". Trailing slashes are removed, but a lone "/"
    // stays.
    const char* temp = std::getenv("TMPDIR");
    std::string dir = temp && *temp ? temp : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// "/tmp" → "Z:\tmp"
std::string hostToZ(const std::string& hostPath) {
    std::string path = "Z:";
    // Each '/' becomes '\', so "/tmp" gives "Z:\tmp" and "/" gives "Z:\". An empty path is
    // completed to "Z:\" by the check below.
    for (char c : hostPath) path += c == '/' ? '\\' : c;
    if (path == "Z:") path += '\\';
    return path;
}

}  // namespace

HostedPlatform::HostedPlatform(MachineConfig machine)
    : m_machine(std::move(machine)),
      m_files(m_machine),
      m_system(m_machine, m_files),
      m_profile(m_files, m_system),
      m_processes(m_machine, m_files, m_system),
      m_shell(m_files),
      m_security(m_machine),
      m_registry(std::make_unique<UnavailableRegistry>()) {
    // Without hives, the unavailable registry stays in place.
    if (!m_machine.hives.empty()) serveHives();
    // Every end of the session writes and closes the hives, as Windows does when it goes down;
    // a reboot then applies what waits for the next start, before the program ends.
    m_security.setSessionEndHook([this] {
        // The cast skips any registry given to setRegistry that is not a HostedRegistry, so no
        // close happens for it.
        if (auto* hosted = dynamic_cast<HostedRegistry*>(m_registry.get())) hosted->closeAllHives();
    });
    m_security.setRestartHook([this] { applyPendingReplacements(m_machine.machineDir); });
}

void HostedPlatform::serveHives() {
    HostedRegistryConfig config;
    for (const auto& [key, device] : m_machine.hives) {
        HiveMount mount;
        mount.registryPath = key;
        mount.devicePath = device;
        // An empty device, as in "\REGISTRY\MACHINE\HARDWARE=", leaves hostFile empty. A device
        // path that maps to no host file does the same.
        if (!device.empty())
            mount.hostFile = m_files.hostPathOfDevicePath(device).value_or(std::string());
        config.mounts.push_back(std::move(mount));
    }
    config.userSid = m_machine.userSid;
    config.machineDirectory = m_machine.machineDir;
    // The callbacks capture this, so the registry consults the current privileges and file mapping
    // each time it calls them.
    config.privilegeEnabled = [this](const std::string& name) {
        return m_security.privilegeEnabled(name);
    };
    config.hostPath = [this](const std::string& path) { return m_files.hostPath(path); };
    m_registry = std::make_unique<HostedRegistry>(std::move(config));
}

HostedPlatform::~HostedPlatform() = default;

void HostedPlatform::setDriveMedia(char letter, const std::string& hostDir) {
    auto it =
        m_machine.drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    // Only drives named in the config can take media; any other letter throws.
    if (it == m_machine.drives.end())
        throw std::invalid_argument(std::string("no drive ") + letter + ":");
    std::string dir = std::filesystem::absolute(hostDir).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    it->second.hostDir = dir;
}

void HostedPlatform::setRegistry(std::unique_ptr<Registry> registry) {
    // A null argument falls back to the unavailable registry, so registry() always has an object
    // to return.
    m_registry = registry ? std::move(registry) : std::make_unique<UnavailableRegistry>();
}

std::unique_ptr<HostedPlatform> openMachine(const std::string& machineDir) {
    return std::make_unique<HostedPlatform>(loadMachineConfig(machineDir));
}

std::unique_ptr<HostedPlatform> openHostRoot() {
    MachineConfig machine;
    // The machine directory is "/" and the only drive is Z:, case-sensitive like the host file
    // system.
    machine.machineDir = "/";
    DriveConfig root;
    root.letter = 'Z';
    root.type = DriveType::Fixed;
    root.hostDir = "/";
    root.caseSensitive = true;
    machine.drives['Z'] = root;
    const char* user = std::getenv("USER");
    machine.userName = user && *user ? user : "user";
    // The Windows and system directories both point at the host temp directory in Z: form, as do
    // TEMP and TMP.
    machine.windowsDirectory = hostToZ(hostTempDirectory());
    machine.systemDirectory = machine.windowsDirectory;
    const std::string temp = hostToZ(hostTempDirectory());
    machine.environment = {{"TEMP", temp}, {"TMP", temp}};
    // Example: run from "/work", the program path is "Z:\work\brxzip".
    machine.programPath = hostToZ(std::filesystem::current_path().string()) + "\\brxzip";
    return std::make_unique<HostedPlatform>(std::move(machine));
}

}  // namespace brx::platform::hosted
