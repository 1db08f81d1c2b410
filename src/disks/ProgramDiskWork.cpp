/*
 * Carries out the boot disk's copies and registry save with the program's packaging and hive save,
 * and turns a copy that failed to write into an exception.
 */
#include "disks/ProgramDiskWork.h"

#include "platform/Error.h"
#include "registry/HiveSave.h"
#include "registry/ProgramHive.h"

namespace brx::disks {

void ProgramBootDiskWork::CopyFile(const std::string& source, const std::string& destination,
                                   int step) {
    auto& files = m_program.platform.files();
    // Existence is recorded before the copy. A source that was missing from the start does not
    // reach the throw below. Only a present source whose copy added a warning or left no
    // destination does.
    const bool sourceThere = files.exists(source);
    const std::size_t warningsBefore = m_program.run.warnings.size();
    m_program.run.backupDirection = true;
    m_packaging.AttrCopy(source, destination, false, backup::FileMode::CopyAndStep, step);
    if (sourceThere &&
        (m_program.run.warnings.size() != warningsBefore || !files.exists(destination)))
        throw Error(ErrorKind::General, "Could not write " + destination);
}

void ProgramBootDiskWork::SaveRegistry(const std::string& directory, int step) {
    registry::ProgramHiveSite site(m_program);
    registry::SaveNTRegistry(site.Site(), directory, step, true, false);
}

}  // namespace brx::disks
