/*
 * These tests check how the platform shell writes and reads Windows shortcut files on a test
 * machine. An outside reader, lnkinfo, must see the target, arguments, working folder and
 * description that were written. A read-back must return the written link with its target
 * unquoted. The encoder's output, cut short or with a damaged string count, must be refused by the
 * decoder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/hosted/ShellLinkFormat.h"
#include "support/Commands.h"
#include "support/TestMachine.h"

namespace brx::platform {
namespace {

using test::TestMachine;

// What an independent reader of shell links makes of the file.
std::string lnkinfo(const std::string& hostFile) {
    // Standard output and error are joined so a failing check prints everything the tool said.
    const test::CommandRun run = test::runCommand("lnkinfo " + test::shellQuoted(hostFile));
    return run.out + run.err;
}

ShellLink startupLink(const test::TestMachine& machine) {
    ShellLink link;
    // The target is written in quotes. readShortcut returns it without them, as the round-trip
    // test expects.
    link.target = "\"" + machine.layout().programPath + "\"";
    link.arguments = "schedule 1 r";
    link.workingDirectory = machine.layout().programDirectory;
    // The non-ASCII characters check that the description survives encoding and is read back the
    // same way outside.
    link.description = "Nightly backup – Ä";
    return link;
}

TEST(ShellLinks, IndependentReaderSeesTargetArgumentsDirectoryAndDescription) {
    TestMachine machine;
    const std::string linkPath = machine.layout().profileDirectory + "\\Desktop\\Nightly.lnk";
    ASSERT_EQ(machine.platform().shell().writeShortcut(linkPath, startupLink(machine)),
              kErrorSuccess);

    const std::string report = lnkinfo(machine.host(linkPath));
    EXPECT_NE(report.find("Local path\t\t\t: C:\\Program Files\\Brellix\\Brellix2K.exe\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Command line arguments\t\t: schedule 1 r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Working directory\t\t: C:\\Program Files\\Brellix\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Description\t\t\t: Nightly backup – Ä\n"), std::string::npos) << report;
    // The link must describe its target as sitting on a fixed drive.
    EXPECT_NE(report.find("Drive type\t\t\t: Fixed (3)"), std::string::npos) << report;
}

TEST(ShellLinks, ReadBackGivesWhatWasWrittenWithTheTargetUnquoted) {
    TestMachine machine;
    const std::string linkPath =
        machine.layout().profileDirectory + "\\Start Menu\\Programs\\Startup\\Brellix2K.lnk";
    ShellLink written = startupLink(machine);
    written.show = ShowWindow::Minimized;
    written.hotKey = 0x0642;
    written.iconLocation = machine.layout().programPath;
    written.iconIndex = 2;
    ASSERT_EQ(machine.platform().shell().writeShortcut(linkPath, written), kErrorSuccess);

    auto read = machine.platform().shell().readShortcut(linkPath);
    ASSERT_TRUE(read);
    // Apart from the quotes around the target, every field must come back as written, including
    // show state, hot key and icon.
    ShellLink expected = written;
    expected.target = machine.layout().programPath;
    EXPECT_EQ(*read, expected);
    // A missing file gives an empty result rather than a link.
    EXPECT_FALSE(machine.platform().shell().readShortcut(linkPath + ".missing"));
}

TEST(ShellLinks, DamagedFilesAreNoLinks) {
    ShellLink link;
    link.target = "C:\\WINNT\\notepad.exe";
    link.arguments = "C:\\boot.ini";
    const std::string bytes = hosted::encodeShellLink(link, {}, {});
    // The unaltered bytes must decode, so each refusal below comes from the damage alone.
    ASSERT_TRUE(hosted::decodeShellLink(bytes));
    // Every cut through the file, and a string count that runs past the end, must be refused.
    for (std::size_t size = 0; size + 4 < bytes.size(); ++size)
        EXPECT_FALSE(hosted::decodeShellLink(std::string_view(bytes).substr(0, size))) << size;
    std::string overlong = bytes;
    // The offset steps back over a four-byte tail, then over the arguments at two bytes per
    // character (22 for "C:\boot.ini"), then over a two-byte count. The byte written is the start
    // of that count, which then claims more characters than remain.
    overlong[overlong.size() - 4 - 2 * link.arguments.size() - 2] = '\x7F';
    EXPECT_FALSE(hosted::decodeShellLink(overlong));
}

}  // namespace
}  // namespace brx::platform
