#pragma once

#include <functional>

#include "core/Program.h"

namespace brx::ui {

// Runs what a button or control does so that no error leaves its handler: the error ends the
// action and reaches the error display, except a cancelled run, which has shown its own report.
// True when the action ran to its end.
bool RunGuarded(core::Program& program, const std::function<void()>& action);

}  // namespace brx::ui
