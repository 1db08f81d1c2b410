// The rescue from a terminal: listing the backup sets, a restore, Undo DorAdur and an
// extraction, each through the same objects the window's buttons use.
#pragma once

#include <iosfwd>

#include "app/brellix/Options.h"
#include "core/Program.h"
#include "core/ScriptedUi.h"
#include "core/Startup.h"

namespace brx::app {

// Runs the action of `options` after the start-up entered without words. Returns the exit
// status: 2 when the action could not start (an unknown source, a set that is not there, an
// extent the source does not hold, a machine of the other edition), with nothing changed and
// the reason on `errors`; otherwise 0 or 1 as the batch run ended (1 also when the restore
// declined to start, having said why). A restore
// or an undo that restarts the machine ends the process inside.
int RunRescue(core::Program& program, core::Startup& startup, const core::ScriptedUi& ui,
              const Options& options, std::ostream& out, std::ostream& errors);

// Runs `command` with the disk request's texts and the drive in its environment; true when it
// exits with 0 (the disk is in).
bool RunDiskCommand(const std::string& command, const core::Message& request, char drive,
                    const std::string& media);

}  // namespace brx::app
