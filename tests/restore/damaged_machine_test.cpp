/*
 * Backs up the registry, damages the file behind the SYSTEM hive on the simulated machine, and
 * restores the last backup through the restore page. The test then checks that, once the machine
 * is reopened, the SYSTEM hive exports exactly as it did before the damage and a test value reads
 * back. The program is started three times on the same ProgramOnMachine, and after each reopen the
 * program pointer is taken again from Start.
 */
#include <gtest/gtest.h>

#include "backup/BackupRun.h"
#include "backup/BackupSets.h"
#include "platform/hosted/HostedRegistry.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSources.h"
#include "support/ProgramOnMachine.h"
#include "support/RegistryValues.h"
#include "support/hive_testing.h"

namespace brx::restore {
namespace {

using namespace brx::platform;
using test::ProgramOnMachine;

constexpr const char* kTestKey = "SOFTWARE\\Brellix Test";

// The machine that no longer starts: its SYSTEM hive file is damaged. The user restores the
// last backup from the Dazur Edozi page, and the restart brings every hive back.
TEST(RestoreRun, AMachineWhoseSystemHiveIsDamagedIsRestoredFromItsBackup) {
    ProgramOnMachine m;
    core::Program* program = &m.Start();
    ASSERT_TRUE(test::SetRegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey,
                                      "Colour", "blue"));
    program->settings.config.target = "C:\\BACKUPS";
    // Every tick is cleared first, so the registry at index 0 is the only item backed up.
    program->settings.config.checks.fill(false);
    program->settings.config.checks[0] = true;  // the registry
    backup::BackupRun(*program).BackupClick(0);
    ASSERT_FALSE(program->run.error);

    // Scans the hosted machine's hive map for the SYSTEM key and takes the host path of its file;
    // system stays empty if the key is not found.
    std::string system;
    for (const auto& [key, device] : m.machine.hosted().machine().hives)
        if (key == "\\REGISTRY\\MACHINE\\SYSTEM") system = m.machine.host(device);
    // The export taken before the damage is the reference for the final comparison.
    const std::string systemBefore = test::hives::regfexportDump(system);
    // The reference dynamic_cast throws std::bad_cast if the registry is not the hosted one, so
    // the test stops before writing over an open hive.
    dynamic_cast<hosted::HostedRegistry&>(program->platform.registry()).closeAllHives();
    test::hives::writeBytes(system, std::vector<std::uint8_t>(0x3000, 0xEE));
    m.machine.reopen();
    program = &m.Start();

    RestorePage page(*program);
    page.Load();
    // The source is set directly, as a user choice would set it, and ChangeSource must report the
    // backup list shown before it is filled and a backup chosen.
    page.source = kBrellixBackupsSource;
    ASSERT_TRUE(page.ChangeSource(ChangeSender::Page).showBackupList);
    page.FillBackupList();
    page.ChooseBackup(1);
    page.ClickWinCrash(true);
    page.RestoreClick();

    EXPECT_FALSE(program->run.error);
    // A single restart is requested; the comparison below runs only after the machine is reopened
    // and the program started again.
    EXPECT_EQ(m.restarts(), 1);
    m.machine.reopen();
    program = &m.Start();
    EXPECT_EQ(test::hives::regfexportDump(system), systemBefore);
    EXPECT_EQ(
        test::RegistryText(program->platform.registry(), kHKeyLocalMachine, kTestKey, "Colour"),
        "blue");
}

}  // namespace
}  // namespace brx::restore
