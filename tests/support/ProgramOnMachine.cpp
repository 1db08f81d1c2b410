/*
 * Runs the program's start-up steps against a TestMachine so tests can drive a Program without a
 * real system. Start builds a new ScriptedUi and Program and then runs the path computation,
 * settings read and archive-engine install in that fixed order. Terminate calls on the hosted
 * platform only bump a restart counter. SetMachineKey edits machine.ini as text and reopens the
 * machine, so a program started earlier must be started again. HiveValue reads one value through
 * the external hivexget tool rather than the program's own hive code.
 */
#include "ProgramOnMachine.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/Startup.h"
#include "core/ZipSetup.h"
#include "hive_testing.h"

namespace brx::test {

ProgramOnMachine::ProgramOnMachine(const platform::hosted::MachineOptions& options)
    : machine(options) {}

ProgramOnMachine::~ProgramOnMachine() = default;

core::Program& ProgramOnMachine::Start(const editions::Edition& edition) {
    // The old Program was built with the previous Ui, so it is released before that Ui is replaced
    // on the next line.
    m_program.reset();
    m_ui = std::make_unique<core::ScriptedUi>();
    // The exit code is ignored and the process keeps running, so a test can count how many
    // restarts a scenario asked for.
    machine.hosted().setTerminate([this](int) { ++m_restarts; });
    m_program = std::make_unique<core::Program>(machine.platform(), edition, *m_ui);
    m_program->SetProgramPath(machine.platform().system().programPath());
    // Remaining paths are computed only after the first paths, matching the start-up order.
    core::ComputeFirstPaths(*m_program);
    core::ComputeRemainingPaths(*m_program);
    m_program->paths.safeMode = machine.platform().system().cleanBoot() != 0;
    m_program->ReadSettings();
    core::InstallZipEngine(*m_program);
    return *m_program;
}

void ProgramOnMachine::SetMachineKey(const std::string& section, const std::string& key,
                                     const std::string& value) {
    // The machine is reopened below, which replaces the platform this program was built on, so the
    // program is dropped first.
    m_program.reset();
    const std::string ini = machine.dir() + "/machine.ini";
    std::ifstream in(ini);
    std::stringstream text;
    std::string line;
    bool inSection = false, written = false;
    while (std::getline(in, line)) {
        // A CR is stripped so that CRLF and LF files compare alike; every line is written back
        // with CRLF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Leaving the target section without having seen the key appends it at that section's
            // end; e.g. "[Backup]", "Mode=1", "[Other]" with key Sel becomes "Mode=1", "Sel=0",
            // "[Other]".
            if (inSection && !written) text << key << "=" << value << "\r\n", written = true;
            inSection = line == "[" + section + "]";
        } else if (inSection && line.rfind(key + "=", 0) == 0) {
            if (!written) text << key << "=" << value << "\r\n", written = true;
            continue;
        }
        text << line << "\r\n";
    }
    // Never written: if the file ended inside the section, the key is appended; otherwise a new
    // section header is added too.
    if (!written)
        text << (inSection ? "" : "[" + section + "]\r\n") << key << "=" << value << "\r\n";
    in.close();
    std::ofstream(ini) << text.str();
    machine.reopen();
}

std::string ProgramOnMachine::Windows() const {
    return machine.layout().windowsDirectory + "\\";
}

std::string ProgramOnMachine::HiveValue(const std::string& hostHive, const std::string& key,
                                        const std::string& value) {
    auto run = hives::runTool("hivexget " + hives::quoted(hostHive) + " " + hives::quoted(key) +
                              " " + hives::quoted(value));
    // Both LF and CR are stripped from the end of hivexget's output.
    while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r'))
        run.output.pop_back();
    return run.output;
}

}  // namespace brx::test
