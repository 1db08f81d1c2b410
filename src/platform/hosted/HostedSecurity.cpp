/*
 * Maps three privilege names to fixed LUIDs and to keys of the machine's [Privileges] section, and
 * tracks which of them are enabled. Token handles are counters recorded as open.
 * adjustTokenPrivilege needs an open token and a privilege the machine grants, and
 * privilegeEnabled checks the grant again, so both must agree. Enabled state is kept per LUID
 * rather than per token, so an adjustment made through any open token counts for all of them.
 * exitWindows checks the shutdown privilege, runs the session-end and restart hooks, then ends the
 * program.
 */
#include "platform/hosted/HostedSecurity.h"

#include <cstdlib>

#include "platform/hosted/IniText.h"

namespace brx::platform::hosted {

namespace {

struct KnownPrivilege {
    const char* name;
    const char* machineKey;  // key in [Privileges]
    Luid luid;               // the values Windows gives these privileges
};

constexpr KnownPrivilege kPrivileges[] = {
    {kSeBackupName, "Backup", 17},
    {kSeRestoreName, "Restore", 18},
    {kSeShutdownName, "Shutdown", 19},
};

const KnownPrivilege* byName(const std::string& name) {
    for (const auto& privilege : kPrivileges)
        if (equalNoCase(privilege.name, name)) return &privilege;
    return nullptr;
}

const KnownPrivilege* byLuid(Luid luid) {
    for (const auto& privilege : kPrivileges)
        if (privilege.luid == luid) return &privilege;
    return nullptr;
}

}  // namespace

HostedSecurity::HostedSecurity(MachineConfig& machine)
    : m_machine(machine), m_terminate([](int exitCode) { std::exit(exitCode); }) {}

TokenHandle HostedSecurity::openProcessToken() {
    const TokenHandle token = m_nextToken++;
    m_openTokens[token] = true;
    return token;
}

void HostedSecurity::closeToken(TokenHandle token) {
    m_openTokens.erase(token);
}

std::optional<Luid> HostedSecurity::lookupPrivilegeValue(const std::string& name) {
    const KnownPrivilege* privilege = byName(name);
    if (!privilege) return std::nullopt;
    return privilege->luid;
}

bool HostedSecurity::privilegeHeld(const std::string& name) const {
    const KnownPrivilege* privilege = byName(name);
    if (!privilege) return false;
    // A machine that says nothing gives its user an administrator's rights.
    auto it = m_machine.privileges.find(lowerCase(privilege->machineKey));
    return it == m_machine.privileges.end() || it->second;
}

ErrorCode HostedSecurity::adjustTokenPrivilege(TokenHandle token, Luid luid, bool enable) {
    if (!m_openTokens.count(token)) return kErrorInvalidHandle;
    const KnownPrivilege* privilege = byLuid(luid);
    if (!privilege) return kErrorNoSuchPrivilege;
    if (!privilegeHeld(privilege->name)) return kErrorNotAllAssigned;
    m_enabled[luid] = enable;
    return kErrorSuccess;
}

bool HostedSecurity::privilegeEnabled(const std::string& name) {
    const KnownPrivilege* privilege = byName(name);
    if (!privilege) return false;
    auto it = m_enabled.find(privilege->luid);
    return it != m_enabled.end() && it->second && privilegeHeld(name);
}

bool HostedSecurity::exitWindows(std::uint32_t flags) {
    const bool restart = (flags & (kEwxReboot | kEwxShutdown)) != 0;
    // A plain log-off, with neither flag set, needs no privilege.
    if (restart && !privilegeEnabled(kSeShutdownName)) return false;
    if (m_sessionEndHook) m_sessionEndHook();
    if ((flags & kEwxReboot) && m_restartHook) m_restartHook();
    // With the default std::exit this never returns; only a replaced terminate lets the call go on
    // to report true.
    m_terminate(0);
    return true;
}

}  // namespace brx::platform::hosted
