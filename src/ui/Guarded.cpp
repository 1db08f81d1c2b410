/*
 * Runs a handler's action so that an Error or std::exception ends there, shows its message unless
 * the Error is Cancelled, and returns false.
 */
#include "ui/Guarded.h"

#include "platform/Error.h"

namespace brx::ui {

bool RunGuarded(core::Program& program, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const Error& error) {
        if (error.kind() != ErrorKind::Cancelled)
            program.ui.ShowError(program.edition.title, error.what());
    } catch (const std::exception& error) {
        program.ui.ShowError(program.edition.title, error.what());
    }
    return false;
}

}  // namespace brx::ui
